#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "UrlEncode.h"

namespace {

// The bytes that are copied, written out independently of the implementation.
const std::string SafeBytes =
    "!$'()*-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

TEST(UrlEncode, EveryByteValue) {
  ASSERT_EQ(SafeBytes.size(), 72u);
  for (int value = 1; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    std::string expected;
    if (SafeBytes.find(byte) != std::string::npos) {
      expected = std::string(1, byte);
    } else if (value == ' ') {
      expected = "+";
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%.2x", value);
      expected = escaped;
    }
    EXPECT_EQ(UrlEncode(std::string(1, byte)), expected) << "byte " << value;
    EXPECT_EQ(IsUrlSafeByte(static_cast<unsigned char>(value)),
              SafeBytes.find(byte) != std::string::npos)
        << "byte " << value;
  }
}

TEST(UrlEncode, Texts) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"a b", "a+b"},
      {"100%", "100%25"},
      {"x&y=z", "x%26y%3dz"},
      {"a\tb", "a%09b"},
      {"~", "%7e"},
      {"(x)!*@$'", "(x)!*@$'"},
      {"\n\xE9:", "%0a%e9%3a"},
      {"\"#%&+,/:;<=>?[\\]^`{|}~",
       "%22%23%25%26%2b%2c%2f%3a%3b%3c%3d%3e%3f%5b%5c%5d%5e%60%7b%7c%7d%7e"},
      {"Other: too slow, sorry", "Other%3a+too+slow%2c+sorry"},
      {"Windows 95 OSR 2", "Windows+95+OSR+2"},
      {std::string("ab\0cd", 5), "ab"},
      {std::string("\0", 1), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlEncode(c.text), c.encoded) << "text \"" << c.text << "\"";
  }
}

TEST(UrlEncode, NeverMoreThanThreeTimesTheInput) {
  std::string worst(1000, '\xFF');
  EXPECT_EQ(UrlEncode(worst).size(), 3 * worst.size());
}

}  // namespace
