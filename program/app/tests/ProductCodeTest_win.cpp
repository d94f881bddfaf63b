/*
 * Starts the probe program as a child process and compares what it prints with the expected code,
 * so that quoting passes through Windows itself.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ChildProcess_win.h"

namespace {

// A failed start or timeout is reported here, yet the output is still returned, so the caller's
// comparison runs too.
std::string ProductCodeOf(const std::string& commandLine) {
  const ChildResult probe = RunChild(commandLine, 30000);
  EXPECT_TRUE(probe.started) << commandLine;
  EXPECT_TRUE(probe.finished) << commandLine << ": the probe did not end within 30 s";
  return probe.output;
}

// The real command line that Windows hands to a started program, read with GetCommandLineA.
TEST(ReadProductCode, FromTheProcessCommandLine) {
  const std::string probe = "\"" + TestProgramFolder() + "ProductCodeProbe.exe\"";
  const struct {
    std::string arguments;
    std::string productCode;
  } cases[] = {
      {" My_Product_2", "My Product 2"},
      {" \"My Product\"", "My Product"},
      {" \"\" Next", "Next"},
      {"", ""},
      {" One Two", "One"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProductCodeOf(probe + c.arguments), c.productCode)
        << "arguments \"" << c.arguments << "\"";
  }
}

TEST(ReadProductCode, TakesTheCodeAfterAQuotedProgramPathWithBlanks) {
  const std::string folder = TestProgramFolder() + "folder with blanks\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "Product Code Probe.exe";
  // FALSE lets a copy left by an earlier run be overwritten. The file is deleted before its
  // folder, because RemoveDirectoryA takes only an empty one.
  ASSERT_TRUE(
      CopyFileA((TestProgramFolder() + "ProductCodeProbe.exe").c_str(), copy.c_str(), FALSE));
  EXPECT_EQ(ProductCodeOf("\"" + copy + "\" Velmora_Pro"), "Velmora Pro");
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
