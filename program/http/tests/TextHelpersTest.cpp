#include <gtest/gtest.h>

#include <string>

#include "UpperAscii.h"
#include "NthWord.h"

namespace {

struct WordCase {
  std::string text;
  char separator;
  int count;
  int position;
  std::string word;
};

TEST(TextHelpers, WordsAreMaximalRunsBetweenSeparators) {
  const WordCase cases[] = {
      {"", ':', 0, 1, ""},
      {"", ':', 0, 2, ""},
      {":::", ':', 0, 1, ""},
      {"a::b:", ':', 2, 1, "a"},
      {"a::b:", ':', 2, 2, "b"},
      {"a::b:", ':', 2, 3, ""},
      {":a", ':', 1, 1, "a"},
      {"a", ':', 1, 2, ""},
      {"GET / HTTP/1.1", ' ', 3, 2, "/"},
      {"GET / HTTP/1.1", ' ', 3, 3, "HTTP/1.1"},
      {"user:pass@host:80/x", '@', 2, 2, "host:80/x"},
      {"HTTP/1.1 200 OK\r", '\r', 1, 1, "HTTP/1.1 200 OK"},
      {"\r", '\r', 0, 1, ""},
      {"a\rb", '\r', 2, 1, "a"},
      {std::string("x\0y", 3), '\0', 2, 2, "y"},
      {"\xE0\xE1 \xE2", ' ', 2, 2, "\xE2"},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" separator " + std::to_string(c.separator) + " position " +
                 std::to_string(c.position));
    EXPECT_EQ(CountWords(c.text, c.separator), c.count);
    EXPECT_EQ(NthWord(c.text, c.separator, c.position), c.word);
  }
}

TEST(TextHelpers, UpperAsciiRaisesOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("hTtP://"), "HTTP://");
  EXPECT_EQ(UpperAscii(""), "");
  EXPECT_EQ(UpperAscii("az{`@[AZ09"), "AZ{`@[AZ09");
  // Windows-1251 Cyrillic and every other byte from 128 up stay as they are.
  std::string high;
  for (int b = 128; b < 256; ++b) high += static_cast<char>(b);
  EXPECT_EQ(UpperAscii(high), high);
}

}  // namespace
