/*
 * Checks how the numbers a system reports about itself become one of a fixed list of Windows
 * names. Two table tests fill an OsVersion by hand and pass it straight to ClassifyOsVersion;
 * another pins the name table itself. The detection tests go through DetectOsKind with a scripted
 * OsQueries, which shows both the resulting name and which questions were asked. Several of them
 * reuse one OsVersion over successive calls, because what a failed query leaves behind or resets
 * is part of the behaviour under test. The last test covers the length check on the version block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsVersion.h"

namespace {

// On platform 1 the minor version is matched by ranges, tested at their edges: up to 9 is Windows
// 95, 10 to 89 is 98, 90 is ME, 91 is unknown. On platform 2 the 3.x minors must match exactly, so
// 3.5 and 3.51 have names while 3.50 has none. The service-pack letter counts after surrounding
// white space is dropped, in upper case and standing alone: "\tB\r" is OSR 2, "b" and "B B" are
// not.
TEST(OsVersion, Classification) {
  const struct {
    std::uint32_t platform, major, minor;
    std::string servicePack;
    // Major version in the high word, minor in the low one: 0x0004005A is 4.90 and turns a
    // reported 4.10 into Windows ME, while 0x0004000A is 4.10 and changes nothing. 0 stands for a
    // kernel version that was not read.
    std::uint32_t kernel;
    std::string name;
  } cases[] = {
      {1, 4, 0, "", 0, "Windows 95"},
      {1, 4, 0, " B ", 0, "Windows 95 OSR 2"},
      {1, 4, 0, "\tB\r", 0, "Windows 95 OSR 2"},
      {1, 4, 0, "b", 0, "Windows 95"},
      {1, 4, 0, "C", 0, "Windows 95"},
      {1, 4, 0, "B B", 0, "Windows 95"},
      {1, 4, 9, " B ", 0, "Windows 95 OSR 2"},
      {1, 4, 10, "", 0, "Windows 98"},
      {1, 4, 10, " A ", 0, "Windows 98SE"},
      {1, 4, 10, " A ", 0x0004005A, "Windows ME"},
      {1, 4, 10, "", 0x0004005A, "Windows ME"},
      {1, 4, 10, "", 0x0004000A, "Windows 98"},
      {1, 4, 89, "A", 0, "Windows 98SE"},
      {1, 4, 90, " A ", 0, "Windows ME"},
      {1, 4, 90, "", 0x0004000A, "Windows ME"},
      {1, 4, 91, "", 0, "Unknown"},
      {1, 4, 0xFFFFFFFF, "", 0, "Unknown"},
      {1, 99, 0, "", 0, "Windows 95"},  // the major version is not consulted on this family
      {2, 3, 1, "", 0, "Windows NT31"},
      {2, 3, 10, "", 0, "Unknown"},
      {2, 3, 5, "", 0, "Windows NT35"},
      {2, 3, 50, "", 0, "Unknown"},
      {2, 3, 51, "Service Pack 5", 0, "Windows NT351"},
      {2, 3, 0, "", 0, "Unknown"},
      {2, 4, 0, "Service Pack 6a", 0, "Windows NT4"},
      {2, 4, 5, "", 0, "Windows NT4"},
      {2, 5, 0, "Service Pack 4", 0, "Windows 2000"},
      {2, 5, 1, "Service Pack 3", 0, "Windows XP"},
      {0, 4, 0, "", 0, "Unknown"},
      {3, 5, 1, "", 0, "Unknown"},
  };
  for (const auto& c : cases) {
    OsVersion v;
    v.PlatformId = c.platform;
    v.MajorVersion = c.major;
    v.MinorVersion = c.minor;
    v.ServicePack = c.servicePack;
    // DetectOsKind derives this flag from the platform; a struct filled by hand must keep the two
    // in step.
    v.IsNT = c.platform == 2;
    v.KernelProductVersion = c.kernel;
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses. std::hex
    // comes last in the message so that the version numbers before it stay decimal.
    EXPECT_STREQ(NameOf(ClassifyOsVersion(v)), c.name.c_str())
        << "platform " << c.platform << " version " << c.major << "." << c.minor
        << " service pack \"" << c.servicePack << "\" kernel " << std::hex << c.kernel;
  }
}

// After Windows 2000 and XP, the version numbers, the build number and the product type decide.
TEST(OsVersion, ClassificationAfterXP) {
  constexpr std::uint8_t Unknown = ProductTypeUnknown, Work = ProductTypeWorkstation,
                         Server = ProductTypeServer, Domain = ProductTypeDomainController;
  // An unknown product type falls to the server name on 5.2 but to the workstation name on 6.0 and
  // 10.0. On 10.0 a workstation changes name at a threshold, 21999 being Windows 10 and 22000
  // Windows 11, while a server needs an exact build: 14393 is Server 2016, 14392 is unknown.
  const struct {
    std::uint32_t major, minor, build;
    std::uint8_t productType;
    const char* name;
  } cases[] = {
      // The names of the versions up to XP do not depend on the build or the product type.
      {4, 0, 1381, Server, "Windows NT4"},
      {5, 0, 2195, Server, "Windows 2000"},
      {5, 1, 2600, Work, "Windows XP"},
      {5, 1, 2600, Unknown, "Windows XP"},
      {5, 2, 3790, Server, "Windows Server 2003"},
      {5, 2, 3790, Domain, "Windows Server 2003"},
      {5, 2, 3790, Unknown, "Windows Server 2003"},
      {5, 2, 3790, Work, "Windows XP"},  // Windows XP Professional x64 Edition
      {5, 3, 0, Server, "Unknown"},
      {6, 0, 6002, Work, "Windows Vista"},
      {6, 0, 6002, Server, "Windows Server 2008"},
      {6, 0, 6002, Domain, "Windows Server 2008"},
      {6, 0, 6002, Unknown, "Windows Vista"},
      {6, 1, 7601, Work, "Windows 7"},
      {6, 1, 7601, Server, "Windows Server 2008 R2"},
      {6, 2, 9200, Work, "Windows 8"},
      {6, 2, 9200, Server, "Windows Server 2012"},
      {6, 3, 9600, Work, "Windows 8.1"},
      {6, 3, 9600, Domain, "Windows Server 2012 R2"},
      {6, 4, 9841, Work, "Unknown"},  // the first previews of Windows 10
      {7, 0, 0, Work, "Unknown"},
      {10, 0, 10240, Work, "Windows 10"},
      {10, 0, 19045, Work, "Windows 10"},
      {10, 0, 21999, Work, "Windows 10"},
      {10, 0, 22000, Work, "Windows 11"},
      {10, 0, 26100, Work, "Windows 11"},
      {10, 0, 19045, Unknown, "Windows 10"},
      {10, 0, 22631, Unknown, "Windows 11"},
      {10, 0, 14393, Server, "Windows Server 2016"},
      {10, 0, 14393, Domain, "Windows Server 2016"},
      {10, 0, 17763, Server, "Windows Server 2019"},
      {10, 0, 20348, Server, "Windows Server 2022"},
      {10, 0, 26100, Server, "Windows Server 2025"},
      {10, 0, 26100, Domain, "Windows Server 2025"},
      {10, 0, 14392, Server, "Unknown"},
      {10, 0, 17134, Server, "Unknown"},  // Windows Server, version 1803 (semi-annual channel)
      {10, 0, 25398, Server, "Unknown"},  // Windows Server, version 23H2
      {10, 0, 30000, Server, "Unknown"},  // a server that does not exist yet
      {10, 1, 30000, Work, "Unknown"},
      {11, 0, 30000, Work, "Unknown"},
  };
  for (const auto& c : cases) {
    OsVersion v;
    // Every row is of the NT family; the service pack and the kernel version keep their defaults,
    // as no name here rests on them.
    v.PlatformId = 2;
    v.IsNT = true;
    v.MajorVersion = c.major;
    v.MinorVersion = c.minor;
    v.BuildNumber = c.build;
    v.ProductType = c.productType;
    EXPECT_STREQ(NameOf(ClassifyOsVersion(v)), c.name)
        << "version " << c.major << "." << c.minor << " build " << c.build << " product type "
        << int(c.productType);
  }
}

// The names stay the ones that the statistics already hold, byte for byte, with the later ones
// after them in the same style.
TEST(OsVersion, NamesInOrder) {
  // The position is checked along with the text: a name inserted in the middle would shift the
  // index of all those after it.
  const std::string names[] = {
      "Unknown",
      "Windows 95",
      "Windows 95 OSR 2",
      "Windows 98",
      "Windows 98SE",
      "Windows ME",
      "Windows NT31",
      "Windows NT35",
      "Windows NT351",
      "Windows NT4",
      "Windows 2000",
      "Windows XP",
      "Windows Server 2003",
      "Windows Vista",
      "Windows Server 2008",
      "Windows 7",
      "Windows Server 2008 R2",
      "Windows 8",
      "Windows Server 2012",
      "Windows 8.1",
      "Windows Server 2012 R2",
      "Windows 10",
      "Windows 11",
      "Windows Server 2016",
      "Windows Server 2019",
      "Windows Server 2022",
      "Windows Server 2025",
  };
  // Must stop the test on a mismatch, since the loop below indexes the program's table by the size
  // of this one and could run past its end.
  ASSERT_EQ(static_cast<std::size_t>(wire::WindowsNameCount), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(wire::WindowsNames[i], names[i]) << "kind " << i;
  }
}

// Answers scripted by the test; records which questions were asked.
class ScriptedQueries : public OsQueries {
 public:
  // Each answer has a switch for failure, so a test can change the outcome between two calls on
  // the same object.
  bool versionSucceeds = true;
  VersionNumbers numbers;
  bool kernelHasBlock = true;
  std::uint32_t kernelProductVersion = 0;
  std::vector<std::string> kernelPathsRead;
  bool productTypeSucceeds = true;
  std::uint8_t productType = ProductTypeWorkstation;
  int productTypeQueries = 0;

  bool QueryVersion(VersionNumbers& out) override {
    // A failure leaves the caller's struct as it was, even when numbers holds something new.
    if (versionSucceeds) out = numbers;
    return versionSucceeds;
  }
  bool QueryProductType(std::uint8_t& out) override {
    // Counted before the outcome is decided, so a refused query counts as asked.
    ++productTypeQueries;
    if (productTypeSucceeds) out = productType;
    return productTypeSucceeds;
  }
  std::string LoadedKernelPath() override { return "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL"; }
  bool ReadFixedFileInfo(const std::string& path, FixedFileInfo& block) override {
    // Recorded before the failure return, so an attempt to read a kernel without a version block
    // shows up too.
    kernelPathsRead.push_back(path);
    if (!kernelHasBlock) return false;
    // Just this word is filled in; the rest of the block stays as the caller passed it.
    block[FixedFileInfoProductVersionMS] = kernelProductVersion;
    return true;
  }
};

TEST(OsVersion, ReadsTheKernelVersionOnlyOnTheWindows95Family) {
  ScriptedQueries queries;
  queries.numbers = {1, 4, 10, 0, " A "};
  queries.kernelProductVersion = 0x0004005A;
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows ME");
  EXPECT_EQ(v.KernelProductVersion, 0x0004005Au);
  EXPECT_FALSE(v.IsNT);
  ASSERT_EQ(queries.kernelPathsRead.size(), 1u);
  EXPECT_EQ(queries.kernelPathsRead[0], "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL");

  // The same OsVersion is used again: the 4.90 read by the first call must be reset to 0, or the
  // system would still be named Windows ME instead of falling back to its " A " letter.
  queries.kernelHasBlock = false;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows 98SE");
  EXPECT_EQ(v.KernelProductVersion, 0u);

  // The kernel could be read again here, but on NT it is not asked for: the count of paths stays
  // at the 2 of the calls before.
  queries.numbers = {2, 5, 1, 2600, "Service Pack 3"};
  queries.kernelHasBlock = true;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows XP");
  EXPECT_TRUE(v.IsNT);
  EXPECT_EQ(v.KernelProductVersion, 0u);
  EXPECT_EQ(queries.kernelPathsRead.size(), 2u);
}

// Windows 95, 98, ME and NT 4.0 before SP6 refuse OSVERSIONINFOEXA: it is asked only on NT 5 on.
TEST(OsVersion, AsksForTheProductTypeOnlyFromNT5On) {
  // On platform 1 the build is expected as 0 although the query gives a number such as 0x040003B6;
  // on NT the number passes through unchanged. The last row asks once and is refused, which leaves
  // the product type unknown, and build 22631 still makes it Windows 11.
  const struct {
    OsQueries::VersionNumbers numbers;
    bool productTypeSucceeds;
    int queries;
    std::uint32_t build;
    std::uint8_t productType;
    const char* name;
  } cases[] = {
      {{1, 4, 0, 0x040003B6, ""}, true, 0, 0, ProductTypeUnknown, "Windows 95"},
      {{1, 4, 90, 0x045A0BB8, " "}, true, 0, 0, ProductTypeUnknown, "Windows ME"},
      {{2, 3, 51, 1057, "Service Pack 5"}, true, 0, 1057, ProductTypeUnknown, "Windows NT351"},
      {{2, 4, 0, 1381, "Service Pack 5"}, true, 0, 1381, ProductTypeUnknown, "Windows NT4"},
      {{2, 5, 0, 2195, ""}, true, 1, 2195, ProductTypeWorkstation, "Windows 2000"},
      {{2, 6, 1, 7601, "Service Pack 1"}, true, 1, 7601, ProductTypeWorkstation, "Windows 7"},
      {{2, 10, 0, 22631, ""}, true, 1, 22631, ProductTypeWorkstation, "Windows 11"},
      {{2, 10, 0, 22631, ""}, false, 1, 22631, ProductTypeUnknown, "Windows 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each row, so that the count of product-type queries starts at 0.
    ScriptedQueries queries;
    queries.numbers = c.numbers;
    queries.productTypeSucceeds = c.productTypeSucceeds;
    OsVersion v;
    EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), c.name);
    EXPECT_EQ(queries.productTypeQueries, c.queries);
    EXPECT_EQ(v.BuildNumber, c.build);
    // The casts make a failure print numbers; a std::uint8_t would be printed as a character.
    EXPECT_EQ(int(v.ProductType), int(c.productType));
  }
  // A server's product type, asked afresh on every call.
  ScriptedQueries queries;
  queries.numbers = {2, 10, 0, 20348, ""};
  queries.productType = ProductTypeServer;
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows Server 2022");
  // The server type of the call before must not linger: with the type unknown, 20348 is judged as
  // a workstation build, and being below 22000 it gives Windows 10.
  queries.productTypeSucceeds = false;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows 10");
  EXPECT_EQ(queries.productTypeQueries, 2);
}

TEST(OsVersion, AFailedQueryKeepsThePreviousNumbers) {
  ScriptedQueries queries;
  queries.versionSucceeds = false;
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Unknown");  // zeros on the first call

  queries.versionSucceeds = true;
  queries.numbers = {2, 4, 0, 1381, "Service Pack 6a"};
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows NT4");

  queries.versionSucceeds = false;
  // Different numbers behind a failing query: were they taken over, the name would turn into
  // Windows 95.
  queries.numbers = {1, 4, 0, 0, ""};
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows NT4");
  EXPECT_EQ(v.ServicePack, "Service Pack 6a");
  EXPECT_TRUE(v.IsNT);
}

TEST(OsVersion, ServicePackEndsAtNulAndAt128Bytes) {
  ScriptedQueries queries;
  // The explicit length of 8 keeps the NUL and the text after it in the string; without it the
  // constructor would stop at the NUL and the cut would go untested.
  queries.numbers = {1, 4, 0, 0, std::string(" B \0junk", 8)};
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows 95 OSR 2");
  EXPECT_EQ(v.ServicePack, " B ");

  queries.numbers.ServicePack = std::string(200, 'x');
  // Reading alone is enough here, as the check is on the stored text and not on a name.
  ReadOsVersion(queries, v);
  EXPECT_EQ(v.ServicePack, std::string(128, 'x'));
}

TEST(OsVersion, FixedFileInfoMustBeExactly52Bytes) {
  // 14 words are 56 bytes, so even the longest length tried below stays inside the array. The
  // fifth word is the product version, which the last check finds again through its index.
  std::uint32_t words[14] = {0xFEEF04BD, 0x00010000, 0, 0, 0x0004005A};
  for (std::size_t length : {0u, 4u, 51u, 53u, 56u}) {
    FixedFileInfo block{};
    // A marker: a refused copy must leave the block untouched, not merely return false.
    block[0] = 7;
    EXPECT_FALSE(CopyFixedFileInfo(words, length, block)) << "length " << length;
    EXPECT_EQ(block[0], 7u) << "length " << length;
  }
  FixedFileInfo block{};
  // The right length does not help a null source; it has to be refused before anything is copied.
  EXPECT_FALSE(CopyFixedFileInfo(nullptr, 52, block));
  ASSERT_TRUE(CopyFixedFileInfo(words, 52, block));
  EXPECT_EQ(block[0], 0xFEEF04BDu);
  EXPECT_EQ(block[FixedFileInfoProductVersionMS], 0x0004005Au);
}

}  // namespace
