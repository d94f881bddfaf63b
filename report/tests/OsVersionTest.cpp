/*
 * Pins how a platform number, a version, a service pack text and a kernel file version become a
 * Windows name. The first test fills OsVersion by hand and calls ClassifyOsVersion; the later ones
 * run the reading code on scripted answers, so the machine running them has no influence. Two
 * tests carry one OsVersion through several DetectOsKind calls, because what a call keeps or
 * clears in it is part of the behaviour checked. The last test takes the length check on the
 * version block by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsVersion.h"

namespace {

// Rows sit on both sides of the limits: on platform 1 minor 9 still gives a Windows 95 name, 10
// and 89 give the 98 names, 90 gives ME and 91 is unknown.
TEST(OsVersion, Classification) {
  const struct {
    std::uint32_t platform, major, minor;
    // White space around the text is ignored but case is not: "\tB\r" counts as B, while "b" and
    // "B B" do not.
    std::string servicePack;
    // Major version in the high 16 bits, minor in the low 16: 0x0004005A is 4.90 and turns a
    // reported 4.10 into ME, whereas 0x0004000A is 4.10 and leaves even a reported 4.90 as it is.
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
      {2, 5, 2, "", 0, "Unknown"},
      {2, 6, 0, "", 0, "Unknown"},
      {2, 6, 1, "Service Pack 1", 0, "Unknown"},
      {2, 10, 0, "", 0, "Unknown"},
      {0, 4, 0, "", 0, "Unknown"},
      {3, 5, 1, "", 0, "Unknown"},
  };
  for (const auto& c : cases) {
    OsVersion v;
    v.PlatformId = c.platform;
    v.MajorVersion = c.major;
    v.MinorVersion = c.minor;
    v.ServicePack = c.servicePack;
    // Set here because DetectOsKind, which otherwise fills it, is not called. Platforms 0 and 3
    // get false like platform 1 and must still come out as unknown.
    v.IsNT = c.platform == 2;
    v.KernelProductVersion = c.kernel;
    EXPECT_STREQ(NameOf(ClassifyOsVersion(v)), c.name.c_str())
        << "platform " << c.platform << " version " << c.major << "." << c.minor
        << " service pack \"" << c.servicePack << "\" kernel " << std::hex << c.kernel;
  }
}

// Answers scripted by the test; records which questions were asked.
class ScriptedQueries : public OsQueries {
 public:
  bool versionSucceeds = true;
  VersionNumbers numbers;
  bool kernelHasBlock = true;
  std::uint32_t kernelProductVersion = 0;
  // Grows over all calls of a test and is not cleared, so the sizes checked are running totals.
  std::vector<std::string> kernelPathsRead;

  bool QueryVersion(VersionNumbers& out) override {
    if (versionSucceeds) out = numbers;
    return versionSucceeds;
  }
  std::string LoadedKernelPath() override { return "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL"; }
  bool ReadFixedFileInfo(const std::string& path, FixedFileInfo& block) override {
    kernelPathsRead.push_back(path);
    if (!kernelHasBlock) return false;
    block[FixedFileInfoProductVersionMS] = kernelProductVersion;
    return true;
  }
};

TEST(OsVersion, ReadsTheKernelVersionOnlyOnTheWindows95Family) {
  ScriptedQueries queries;
  queries.numbers = {1, 4, 10, " A "};
  queries.kernelProductVersion = 0x0004005A;
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows ME");
  EXPECT_EQ(v.KernelProductVersion, 0x0004005Au);
  EXPECT_FALSE(v.IsNT);
  ASSERT_EQ(queries.kernelPathsRead.size(), 1u);
  EXPECT_EQ(queries.kernelPathsRead[0], "C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL");

  // The same OsVersion is used again: the 4.90 of the first call must be reset to 0, or the name
  // would stay Windows ME.
  queries.kernelHasBlock = false;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows 98SE");
  EXPECT_EQ(v.KernelProductVersion, 0u);

  // A block can be read again, yet the count stays at the 2 reads of the earlier calls.
  queries.numbers = {2, 5, 1, "Service Pack 3"};
  queries.kernelHasBlock = true;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows XP");
  EXPECT_TRUE(v.IsNT);
  EXPECT_EQ(v.KernelProductVersion, 0u);
  EXPECT_EQ(queries.kernelPathsRead.size(), 2u);
}

TEST(OsVersion, AFailedQueryKeepsThePreviousNumbers) {
  ScriptedQueries queries;
  queries.versionSucceeds = false;
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Unknown");  // zeros on the first call

  queries.versionSucceeds = true;
  queries.numbers = {2, 4, 0, "Service Pack 6a"};
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows NT4");

  queries.versionSucceeds = false;
  // Would read as Windows 95 if a failed query let its numbers through.
  queries.numbers = {1, 4, 0, ""};
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows NT4");
  EXPECT_EQ(v.ServicePack, "Service Pack 6a");
  EXPECT_TRUE(v.IsNT);
}

TEST(OsVersion, ServicePackEndsAtNulAndAt128Bytes) {
  ScriptedQueries queries;
  // The explicit length of 8 keeps the NUL and the 4 bytes after it in the string; without it the
  // text would end at the NUL.
  queries.numbers = {1, 4, 0, std::string(" B \0junk", 8)};
  OsVersion v;
  EXPECT_STREQ(NameOf(DetectOsKind(queries, v)), "Windows 95 OSR 2");
  EXPECT_EQ(v.ServicePack, " B ");

  queries.numbers.ServicePack = std::string(200, 'x');
  ReadOsVersion(queries, v);
  EXPECT_EQ(v.ServicePack, std::string(128, 'x'));
}

TEST(OsVersion, FixedFileInfoMustBeExactly52Bytes) {
  // 14 words are 56 bytes, so the longest length tried below still lies within the array.
  std::uint32_t words[14] = {0xFEEF04BD, 0x00010000, 0, 0, 0x0004005A};
  for (std::size_t length : {0u, 4u, 51u, 53u, 56u}) {
    FixedFileInfo block{};
    // A marker that shows a refused copy leaves the target untouched.
    block[0] = 7;
    EXPECT_FALSE(CopyFixedFileInfo(words, length, block)) << "length " << length;
    EXPECT_EQ(block[0], 7u) << "length " << length;
  }
  FixedFileInfo block{};
  EXPECT_FALSE(CopyFixedFileInfo(nullptr, 52, block));
  ASSERT_TRUE(CopyFixedFileInfo(words, 52, block));
  EXPECT_EQ(block[0], 0xFEEF04BDu);
  EXPECT_EQ(block[FixedFileInfoProductVersionMS], 0x0004005Au);
}

}  // namespace
