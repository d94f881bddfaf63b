#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "ChildProcess_win.h"
#include "VersionQueries_win.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

TEST(VersionQueries, ModuleFileNameOfLoadedAndUnknownModules) {
  const std::string kernel = ModuleFileName(GetModuleHandleA("kernel32.dll"));
  ASSERT_GT(kernel.size(), 12u);
  EXPECT_EQ(Lower(kernel.substr(kernel.size() - 13)), "\\kernel32.dll") << kernel;
  EXPECT_EQ(ModuleFileName(reinterpret_cast<HMODULE>(0x7A300000)), "");
}

TEST(VersionQueries, ReadFixedFileInfo) {
  FixedFileInfo block{};
  ASSERT_TRUE(ReadFixedFileInfo(ModuleFileName(GetModuleHandleA("kernel32.dll")), block));
  EXPECT_EQ(block[0], 0xFEEF04BDu);  // VS_FIXEDFILEINFO's signature

  // A file without a version resource, and one that does not exist, leave the block untouched.
  const std::string plain = TestProgramFolder() + "no-version-resource.txt";
  FILE* file = std::fopen(plain.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("not a module", file);
  std::fclose(file);
  FixedFileInfo untouched{};
  untouched[0] = 42;
  EXPECT_FALSE(ReadFixedFileInfo(plain, untouched));
  EXPECT_FALSE(ReadFixedFileInfo(TestProgramFolder() + "missing.dll", untouched));
  EXPECT_EQ(untouched[0], 42u);
  std::remove(plain.c_str());
}

}  // namespace
