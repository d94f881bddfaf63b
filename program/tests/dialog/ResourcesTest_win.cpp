// The resources that Uninstall.exe carries: its icon group, its version and its manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <utility>

#include "ChildProcess_win.h"

namespace {

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colourCount, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct IconGroupHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TestProgramFolder() + "Uninstall.exe";
    module_ = LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << "cannot load " << path_ << " as data";
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  std::string Resource(LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(module_, name, type);
    if (!found) return std::string();
    HGLOBAL loaded = LoadResource(module_, found);
    const char* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(module_, found)) : std::string();
  }

  std::string path_;
  HMODULE module_ = nullptr;
};

TEST_F(Resources, IconGroupMainIconHoldsFourImages) {
  const std::string group = Resource("MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), sizeof(IconGroupHeader)) << "no icon group MAINICON";
  const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
  EXPECT_EQ(header->type, 1);
  ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry));
  const auto* entries = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof *header);
  std::set<std::pair<int, int>> images;
  for (int i = 0; i < header->count; ++i) {
    EXPECT_EQ(entries[i].width, entries[i].height) << "image " << i;
    images.insert({entries[i].width, entries[i].bitCount});
    const std::string image = Resource(MAKEINTRESOURCEA(entries[i].id), MAKEINTRESOURCEA(3));
    EXPECT_EQ(image.size(), entries[i].bytes) << "image " << i << ": its icon resource";
  }
  const std::set<std::pair<int, int>> expected = {{16, 8}, {16, 32}, {32, 8}, {32, 32}};
  EXPECT_EQ(images, expected) << "16 x 16 and 32 x 32, each in 256 colours and 32-bit colour";
}

TEST_F(Resources, ManifestAsksForNoElevation) {
  const std::string manifest = Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_FALSE(manifest.empty()) << "no manifest with id 1";
  EXPECT_NE(manifest.find("requestedExecutionLevel level=\"asInvoker\""), std::string::npos)
      << manifest;
  EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos)
      << "the program needs no common controls";
}

TEST_F(Resources, VersionNamesTheProgram) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, &block[0]));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(&block[0], "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  char* name = nullptr;
  ASSERT_TRUE(VerQueryValueA(&block[0], "\\StringFileInfo\\040904E4\\OriginalFilename",
                             reinterpret_cast<void**>(&name), &length));
  EXPECT_STREQ(name, "Uninstall.exe");
}

}  // namespace
