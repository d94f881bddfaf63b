/*
 * Checks how one code page is picked from a maker's list for bytes that do not say how they are
 * encoded. The first test decodes a row's bytes once per listed code page and hands these
 * readings, with the detector's guess, to ChooseCodePage, which answers with an index into the
 * list. The second gives a TextDecoder the whole list, so that it decodes and chooses in one call
 * and reports the same kind of index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodePageChoice.h"
#include "TextDecoder.h"

namespace stats {
namespace {

// Each row: bytes, the maker's list, the detector's guess, and the code page that must win.
TEST(ChooseCodePage, PicksTheReadingThatFitsTheText) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> list;
    // A guess decides only between readings that are otherwise equal, and only when it is in the
    // list: for the bytes ba b0 b7 ce the guess CP949 gives index 1, while CP950, which is not
    // listed, leaves index 0.
    std::string guess;
    // A position in the row's own list, so the same code page can be 0 in one row and 1 in
    // another.
    std::size_t expected;
  } rows[] = {
      {"ASCII takes the first", "Too slow", {"windows-1251", "windows-1252"}, "windows-1252", 0},
      {"one entry whatever the guess", "\xcc\xe5\xe4", {"windows-1252"}, "windows-1251", 0},
      {"accented Latin between ASCII letters",
       "St\xfcrzt ab",
       {"windows-1251", "windows-1252"},
       "",
       1},
      {"but not one without a vowel in Cyrillic",
       "zu langsam \xe4\xf6\xfc",
       {"windows-1251", "windows-1252"},
       "",
       1},
      {"a word all of 0xC0-0xFF is Cyrillic",
       "\xcc\xe5\xe4\xeb\xe5\xed\xed\xee",
       {"windows-1252", "windows-1251"},
       "",
       1},
      {"Polish: a superscript inside a word is not Latin-1",
       "Ci\xb9gle",
       {"windows-1252", "windows-1250"},
       "",
       1},
      {"a byte the page lacks excludes it",
       "\xd2\xe0\xea",
       {"windows-1253", "windows-1251"},
       "",
       1},
      {"CP932 kana over single-byte letters",
       "\x82\xe0\x82\xa4",
       {"windows-1252", "windows-1251", "CP932"},
       "",
       2},
      {"a double-byte text with a blank is Korean",
       "\xb3\xca\xb9\xab \xb4\xc0\xb7\xc1\xbf\xe4",
       {"CP936", "CP949"},
       "",
       1},
      {"the detector's guess breaks a tie", "\xba\xb0\xb7\xce", {"CP936", "CP949"}, "CP949", 1},
      {"a guess outside the list counts for nothing",
       "\xba\xb0\xb7\xce",
       {"CP936", "CP949"},
       "CP950",
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<TextDecoder> decoders;
    std::vector<std::string> texts;
    std::vector<bool> clean;
    for (const std::string& codePage : row.list) {
      const TextDecoder decoder(codePage);
      const std::string text = decoder.ToUtf8(row.bytes);
      texts.push_back(text);
      // U+FFFD (EF BF BD in UTF-8) stands for bytes the code page does not map, so a reading that
      // holds it is not clean. The byte d2 has no character in windows-1253, which is why that row
      // goes to windows-1251.
      clean.push_back(text.find("\xef\xbf\xbd") == std::string::npos);
    }
    std::vector<CodePageReading> readings;
    for (std::size_t i = 0; i < row.list.size(); ++i)
      readings.push_back({row.list[i], texts[i], clean[i]});
    EXPECT_EQ(ChooseCodePage(row.bytes, readings, row.guess), row.expected);
  }
}

TEST(TextDecoder, SaysWhichOfItsCodePagesItUsed) {
  const TextDecoder decoder(std::vector<std::string>{"windows-1252", "windows-1251", "CP932"});
  EXPECT_EQ(decoder.CodePage(), "windows-1252");
  // windows-1252 maps all of these bytes too, so the first page is passed over on the look of the
  // text: both words consist only of bytes from 0xC0 up.
  const DecodedText russian = decoder.Decode("\xcd\xe5 \xf0\xe0\xe1\xee\xf2\xe0\xe5\xf2");
  EXPECT_EQ(russian.utf8, "Не работает");
  EXPECT_EQ(russian.codePage, 1u);
  EXPECT_EQ(decoder.Decode("plain").codePage, 0u);
  // An empty list leaves nothing to decode with, and one unknown name makes the whole list fail,
  // even after a valid first entry.
  EXPECT_THROW(TextDecoder(std::vector<std::string>{}), std::invalid_argument);
  EXPECT_THROW(TextDecoder(std::vector<std::string>{"windows-1252", "klingon"}),
               std::invalid_argument);
}

}  // namespace
}  // namespace stats
