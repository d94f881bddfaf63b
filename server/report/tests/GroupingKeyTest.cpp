/*
 * Fixes which texts are counted as the same: two texts belong together when GroupingKey gives one
 * string for both. The first test compares the keys of pairs, showing which differences vanish and
 * which keep texts apart. The second fixes the key itself and the result of TrimmedForGrouping.
 */
#include <gtest/gtest.h>

#include <string>

#include "GroupingKey.h"

namespace stats {
namespace {

TEST(GroupingKeyTest, GroupsTextsThatSayTheSame) {
  struct Row {
    const char* name;
    std::string a, b;
    bool same;
  };
  // Marks go only at the end of a text, so "v2.1" keeps its dot and a leading "¿" stays. Folding
  // turns ö into o and ß into ss: "Größe" becomes "grosse", which is why "GROESSE", with its extra
  // e, is a different text.
  const Row rows[] = {
      {"a full stop", "Crashes when printing.", "crashes when printing", true},
      {"two blanks", "crashes  when printing", "Crashes when printing", true},
      {"capitals and marks", "CRASHES WHEN PRINTING!!!", "crashes when printing", true},
      {"an ellipsis", "Crashes when printing\u2026", "crashes when printing", true},
      {"three dots", "Crashes when printing...", "Crashes when printing\u2026", true},
      {"blanks at the ends", "  crashes when printing \t", "crashes when printing", true},
      {"marks and blanks at the end", "crashes when printing ! ?", "crashes when printing", true},
      {"a line break inside", "crashes when\r\nprinting", "crashes when printing", true},
      {"a no-break space", "crashes\u00a0when printing", "crashes when printing", true},
      {"full-width marks", "\u592a\u6162\uff01", "\u592a\u6162", true},
      {"an ideographic full stop", "\u9045\u3044\u3002", "\u9045\u3044", true},
      {"Spanish accent", "no me gust\u00f3", "No me gusto.", true},
      {"Cyrillic case", "\u041c\u0415\u0414\u041b\u0415\u041d\u041d\u041e",
       "\u043c\u0435\u0434\u043b\u0435\u043d\u043d\u043e", true},
      {"German sharp s", "Die Gr\u00f6\u00dfe", "DIE GROESSE", false},
      {"German sharp s folded", "Die Gr\u00f6\u00dfe", "die grosse", true},
      {"different texts", "crashes when printing", "crashes when saving", false},
      {"a mark inside is kept", "v2.1 crashes", "v21 crashes", false},
      {"a blank inside is kept", "freeware", "free ware", false},
      {"a leading question mark is kept", "\u00bfpor qu\u00e9?", "por que", false},
      {"a question is not its negation", "works?", "does not work", false},
      {"nothing but marks is an empty text", "?!", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the equality of the two keys is tested here, so a change that alters both in the same
    // way passes; the exact keys are held by the next test.
    EXPECT_EQ(GroupingKey(row.a) == GroupingKey(row.b), row.same)
        << "\"" << GroupingKey(row.a) << "\" against \"" << GroupingKey(row.b) << "\"";
  }
}

TEST(GroupingKeyTest, GivesTheFoldedTextItself) {
  EXPECT_EQ(GroupingKey("  CRASHES   when printing!!! "), "crashes when printing");
  // The closing "?" is dropped but the three dots stay, because a word follows them.
  EXPECT_EQ(GroupingKey("Wait... what?"), "wait... what");
  EXPECT_EQ(GroupingKey(""), "");
  // The blank before the full stop goes as well, or "a b ." and "a b" would end up with different
  // keys.
  EXPECT_EQ(TrimmedForGrouping("a  b ."), "a b");
}

}  // namespace
}  // namespace stats
