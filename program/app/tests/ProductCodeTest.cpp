/*
 * Runs ProductCodeFromCommandLine over whole command lines, program name included, and compares
 * the code it returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProductCode.h"

namespace {

// Underscores become blanks one for one, so "A__B" keeps two. Quotes go only when they enclose the
// argument, an empty quoted argument is passed over, and of several codes the first counts.
TEST(ProductCode, FromCommandLines) {
  const struct {
    std::string line;
    std::string productCode;
  } cases[] = {
      {"Uninstall.exe My_Product_2", "My Product 2"},
      {"Uninstall.exe A__B", "A  B"},
      {"Uninstall.exe \"My Product\"", "My Product"},
      {"Uninstall.exe My\" \"Product", "My\" \"Product"},
      {"Uninstall.exe \"Unclosed", "\"Unclosed"},
      {"Uninstall.exe \"Unclosed with_blank", "\"Unclosed with blank"},
      {"Uninstall.exe \"\" Next", "Next"},
      {"\"C:\\Program Files\\Velmora\\Uninstall.exe\" Velmora_Pro", "Velmora Pro"},
      {"Uninstall.exe", ""},
      {"Uninstall.exe   ", ""},
      {"", ""},
      {"Uninstall.exe First Second", "First"},
      {"Uninstall.exe A&B", "A&B"},
      {"Uninstall.exe \"_\"", " "},
      {"Uninstall.exe ___", "   "},
      {"Uninstall.exe \t\"\"\"\"  Code", "Code"},
      {"Uninstall.exe \xCF\xF0\xEE\xE4\xF3\xEA\xF2_1", "\xCF\xF0\xEE\xE4\xF3\xEA\xF2 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProductCodeFromCommandLine(c.line), c.productCode)
        << "command line \"" << c.line << "\"";
  }
}

}  // namespace
