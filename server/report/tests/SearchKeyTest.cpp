/*
 * Checks the folding that a search relies on. SearchKey strips case and accents from a text, and a
 * search finds a text when its own key is a substring of the text's key. The first test asks only
 * found or not, across several scripts; the second fixes the keys themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "SearchKey.h"

namespace stats {
namespace {

// A search finds a text when the search's key is within the text's key.
bool Finds(const std::string& search, const std::string& text) {
  // Both sides must be folded in the same way, or "GUSTÓ" would miss "gusto". An empty search has
  // the key "" and so finds every text.
  return SearchKey(text).find(SearchKey(search)) != std::string::npos;
}

TEST(SearchKeyTest, FoldsCaseAndAccentsOfEveryScript) {
  struct Row {
    const char* name;
    std::string search;
    std::string text;
    bool found;
  };
  // Folding may change the length: ß becomes ss. Dotless ı becomes i, and both small sigmas become
  // σ, so "ΑΡΓΟΣ" finds "αργός". Voiced kana are letters of their own and not accented ones, so
  // "ガ" is not found in "カメラ".
  const Row rows[] = {
      {"Cyrillic capitals", "МЕДЛЕННО", "работает медленно", true},
      {"Cyrillic yo as ye", "ещё", "еще раз", true},
      {"Spanish accent", "gusto", "no me gustó", true},
      {"accent in the search", "GUSTÓ", "no me gusto nada", true},
      {"German sharp s", "STRASSE", "Straße", true},
      {"sharp s in the search", "straße", "STRASSE", true},
      {"Greek final sigma", "ΑΡΓΟΣ", "πολύ αργός", true},
      {"Greek tonos", "αργος", "ΑΡΓΌΣ", true},
      {"Turkish dotted capital I", "İPTAL", "iptal ettim", true},
      {"Turkish dotless i", "kapali", "KAPALI kapalı", true},
      {"Turkish dotless in the search", "kapalı", "Kapali", true},
      {"Polish", "ZOLC", "żółć", true},
      {"full-width Latin", "ＡＢＣ", "abc", true},
      {"Japanese untouched", "ガ", "カメラ", false},
      {"Japanese voiced kana kept", "ガメラ", "ガメラが遅い", true},
      {"Chinese", "太慢", "软件太慢了", true},
      {"Korean", "느려요", "너무 느려요", true},
      {"different words", "slow", "fast", false},
      {"ASCII case", "CRASH", "it crashes", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Finds(row.search, row.text), row.found)
        << SearchKey(row.search) << " in " << SearchKey(row.text);
  }
}

TEST(SearchKeyTest, GivesTheKeysItsSearchReadsBy) {
  EXPECT_EQ(SearchKey("Straße"), "strasse");
  EXPECT_EQ(SearchKey("GUSTÓ"), "gusto");
  EXPECT_EQ(SearchKey("ΣΟΦΟΣ"), "σοφοσ");
  EXPECT_EQ(SearchKey("한국어"), "한국어");
  // "%" and "_" stay in the key as ordinary characters.
  EXPECT_EQ(SearchKey("50%_off"), "50%_off");
  EXPECT_EQ(SearchKey(""), "");
  // Bytes that are not UTF-8 become U+FFFD and do not end the text.
  EXPECT_EQ(SearchKey(std::string("a\xff"
                                  "B")),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace stats
