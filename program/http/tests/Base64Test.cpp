#include <gtest/gtest.h>

#include <string>

#include "Base64.h"

namespace {

struct Base64Case {
  std::string input;
  std::string encoded;
};

TEST(Base64Encode, GivesTheTestVectorsOfRfc4648) {
  const Base64Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      {"ann:", "YW5uOg=="},
      {std::string("\0", 1), "AA=="},
      {"\xFB\xFF\xBF", "+/+/"},
      {"\xFF\xFF\xFF\xFF", "/////w=="},
  };
  for (const Base64Case& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    EXPECT_EQ(Base64Encode(c.input), c.encoded);
  }
}

TEST(Base64Encode, EncodesLongInputsWithoutLineBreaks) {
  // Longer than the 189 bytes an older form of this encoder stopped at: 1000 repetitions of
  // "foobar" give 1000 repetitions of its encoding.
  std::string input;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    input += "foobar";
    expected += "Zm9vYmFy";
  }
  input += "f";
  expected += "Zg==";
  const std::string encoded = Base64Encode(input);
  EXPECT_EQ(encoded.size(), 8004u);
  EXPECT_EQ(encoded, expected);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);

  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  const std::string all = Base64Encode(allBytes);
  EXPECT_EQ(all.size(), 344u);
  EXPECT_EQ(all.substr(0, 8), "AAECAwQF");
  EXPECT_EQ(all.substr(all.size() - 20), "8/T19vf4+fr7/P3+/w==");
}

}  // namespace
