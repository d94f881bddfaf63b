/*
 * Checks ParseIngestQuery, which turns a query string with the keys prj, reason and os into a
 * report or, when it refuses the query, an error text. Values are percent-decoded to raw bytes,
 * which the report keeps beside the UTF-8 that the TextDecoder makes of them. The tables take the
 * parser through the known reasons, several code pages, refused queries, the size limits, escaped
 * keys and the code page a report names.
 */
#include <gtest/gtest.h>

#include "IngestQuery.h"

namespace stats {
namespace {

// An unknown reason does not refuse the query: `reason` is then nullopt and the text is still
// kept. `typedText` is set only for Reason::Other, where "" differs from nullopt: "Other%3A+" was
// sent with nothing typed and gives "", while "Unstable" gives nullopt.
struct ReasonRow {
  const char* reasonParameter;  // as the program encodes it
  std::optional<Reason> reason;
  const char* reasonText;
  std::optional<std::string> typedText;
};

// The decoded text must match exactly: "unstable" and "Unstable " with a blank at its end are no
// known reasons. Other needs its colon and blank, so "Other:" alone does not count, and the prefix
// is cut off once: "Other: Other: " leaves the typed text "Other: ".
TEST(IngestQuery, ClassifiesEveryReasonTheProgramSends) {
  const ReasonRow rows[] = {
      {"Unstable", Reason::Unstable, "Unstable", std::nullopt},
      {"Lacks+some+functions", Reason::LacksSomeFunctions, "Lacks some functions", std::nullopt},
      {"Resource+hungry", Reason::ResourceHungry, "Resource hungry", std::nullopt},
      {"Unfriendly+interface", Reason::UnfriendlyInterface, "Unfriendly interface", std::nullopt},
      {"Too+expensive", Reason::TooExpensive, "Too expensive", std::nullopt},
      {"Upgrade+version", Reason::UpgradeVersion, "Upgrade version", std::nullopt},
      {"Other%3a+too+slow", Reason::Other, "Other: too slow", "too slow"},
      {"Other%3A+", Reason::Other, "Other: ", ""},
      {"Other%3a+a%2bb+%26+c%3dd", Reason::Other, "Other: a+b & c=d", "a+b & c=d"},
      {"Other%3a+Other%3a+", Reason::Other, "Other: Other: ", "Other: "},
      {"Other", std::nullopt, "Other", std::nullopt},
      {"Other%3a", std::nullopt, "Other:", std::nullopt},
      {"unstable", std::nullopt, "unstable", std::nullopt},
      {"Unstable+", std::nullopt, "Unstable ", std::nullopt},
      {"", std::nullopt, "", std::nullopt},
      {"Lacks%20some%20functions", Reason::LacksSomeFunctions, "Lacks some functions",
       std::nullopt},
  };
  const TextDecoder decoder;
  for (const ReasonRow& row : rows) {
    SCOPED_TRACE(row.reasonParameter);
    // The reason stands between the two other keys, so the row with %26 and %3d also shows that
    // the query is split at "&" and "=" before the escapes are decoded; otherwise "a+b & c=d"
    // would break into two parts.
    const IngestParse parse = ParseIngestQuery(
        std::string("prj=Prod&reason=") + row.reasonParameter + "&os=Windows+XP", decoder);
    ASSERT_TRUE(parse.report) << parse.error;
    EXPECT_EQ(parse.report->reason, row.reason);
    EXPECT_EQ(parse.report->reasonText, row.reasonText);
    // These rows are plain ASCII, where the raw bytes and the decoded text are equal, so one
    // column serves for both.
    EXPECT_EQ(parse.report->reasonRaw, row.reasonText);
    EXPECT_EQ(parse.report->typedText, row.typedText);
    EXPECT_EQ(parse.report->product, "Prod");
    EXPECT_EQ(parse.report->os, "Windows XP");
    // The parser does not fill in the time of arrival; it stays 0 in a freshly parsed report.
    EXPECT_EQ(parse.report->receivedAtMs, 0);
  }
}

// The Raw fields hold the bytes after percent-decoding, still in the sender's code page, and the
// others hold UTF-8: "Caf%e9" gives the productRaw "Caf\xe9" and the product "Caf\xc3\xa9".
// `typedText` is the decoded reason without its "Other: ".
struct BytesRow {
  const char* name;
  const char* codePage;
  const char* query;
  std::string productRaw, product, reasonRaw, typedText, osRaw, os;
};

// The raw bytes keep what decoding loses. In windows-1252 the byte 81 has no character, so the
// product shows U+FFFD while productRaw still holds 81; the lone first byte 93 of a CP932
// character fares the same.
TEST(IngestQuery, KeepsTheRawBytesAndDecodesTheirCodePage) {
  // Some literals are cut in two before a "b" because a hex escape takes in every hex digit that
  // follows: "\x81b" would be read as one escape and not as a byte and a letter.
  const BytesRow rows[] = {
      {"windows-1252 typed text", "windows-1252",
       "prj=Caf%e9&reason=Other%3a+%e9t%e9+%80+%ff&os=Windows+XP", "Caf\xe9", "Caf\xc3\xa9",
       "Other: \xe9t\xe9 \x80 \xff", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc3\xbf", "Windows XP",
       "Windows XP"},
      {"windows-1252 upper-case hex", "windows-1252", "prj=Caf%E9&reason=Other%3A+%E9&os=XP%21",
       "Caf\xe9", "Caf\xc3\xa9", "Other: \xe9", "\xc3\xa9", "XP!", "XP!"},
      {"windows-1251 typed text", "windows-1251",
       "prj=%cf%f0%ee%e3&reason=Other%3a+%cf%f0%e8%e2%e5%f2&os=%c2%e8%ed%e4%ee%e2%f1",
       "\xcf\xf0\xee\xe3", "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb3", "Other: \xcf\xf0\xe8\xe2\xe5\xf2",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "\xc2\xe8\xed\xe4\xee\xe2\xf1",
       "\xd0\x92\xd0\xb8\xd0\xbd\xd0\xb4\xd0\xbe\xd0\xb2\xd1\x81"},
      {"windows-1252 bytes that do not decode", "windows-1252",
       "prj=a%81b&reason=Other%3a+%8d&os=%90",
       "a\x81"
       "b",
       "a\xef\xbf\xbd"
       "b",
       "Other: \x8d", "\xef\xbf\xbd", "\x90", "\xef\xbf\xbd"},
      {"plus and escaped plus", "windows-1252", "prj=a+b%2bc%2B&reason=Other%3a+%2b+&os=+",
       "a b+c+", "a b+c+", "Other: + ", "+ ", " ", " "},
      {"empty values", "windows-1252", "prj=&reason=Other%3a+&os=", "", "", "Other: ", "", "", ""},
      {"keys in another order", "windows-1252", "os=XP&prj=P&reason=Other%3a+x", "P", "P",
       "Other: x", "x", "XP", "XP"},
      {"Shift-JIS typed text", "CP932", "prj=P&reason=Other%3a+%93%fa%96%7b&os=XP", "P", "P",
       "Other: \x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac", "XP", "XP"},
      {"Shift-JIS cut inside a character", "CP932", "prj=P&reason=Other%3a+%93&os=XP", "P", "P",
       "Other: \x93", "\xef\xbf\xbd", "XP", "XP"},
  };
  for (const BytesRow& row : rows) {
    SCOPED_TRACE(row.name);
    // With a single code page there is nothing to choose, so a row depends on the mapping of that
    // page alone.
    const TextDecoder decoder(row.codePage);
    const IngestParse parse = ParseIngestQuery(row.query, decoder);
    ASSERT_TRUE(parse.report) << parse.error;
    const IngestReport& report = *parse.report;
    EXPECT_EQ(report.productRaw, row.productRaw);
    EXPECT_EQ(report.product, row.product);
    EXPECT_EQ(report.reasonRaw, row.reasonRaw);
    EXPECT_EQ(report.reason, Reason::Other);
    EXPECT_EQ(report.typedText, row.typedText);
    EXPECT_EQ(report.osRaw, row.osRaw);
    EXPECT_EQ(report.os, row.os);
  }
}

// Each part between "&" signs needs a "=", so a trailing "&" or a "&&" is refused as well, as is
// the empty query. Keys are case-sensitive, may come once each, and no key beyond the three is let
// through. A second "os" is refused even when its value is empty.
TEST(IngestQuery, RefusesEveryBadQuery) {
  const struct {
    const char* name;
    // A std::string with its length given, because one row holds a raw NUL: that query is 28 bytes
    // long, and taken as a C string it would end after "Unst", at 17.
    std::string query;
    // A piece to be found within the error, so the wording around it may change without breaking
    // the row.
    std::string errorPart;
  } rows[] = {
      {"empty query", "", "no \"=\""},
      {"missing os", "prj=P&reason=Unstable", "\"os\" missing"},
      {"missing prj", "reason=Unstable&os=XP", "\"prj\" missing"},
      {"extra key", "prj=P&reason=Unstable&os=XP&x=1", "unknown query key \"x\""},
      {"key twice", "prj=P&reason=Unstable&os=XP&prj=Q", "\"prj\" given twice"},
      {"key twice, empty second", "prj=P&reason=Unstable&os=XP&os=", "\"os\" given twice"},
      {"no equals sign", "prj=P&reason&os=XP", "no \"=\""},
      {"trailing ampersand", "prj=P&reason=Unstable&os=XP&", "no \"=\""},
      {"empty pair", "prj=P&&reason=Unstable&os=XP", "no \"=\""},
      {"key with upper case", "PRJ=P&reason=Unstable&os=XP", "unknown query key \"PRJ\""},
      {"bad escape %g1", "prj=P&reason=Other%3a+%g1&os=XP",
       "malformed percent escape in the value of \"reason\""},
      {"bad escape %4 at the end", "prj=P&reason=Unstable&os=XP%4",
       "malformed percent escape in the value of \"os\""},
      {"bad escape % at the end", "prj=P&reason=Unstable&os=XP%", "malformed percent escape"},
      {"bad escape %%", "prj=%%41&reason=Unstable&os=XP", "malformed percent escape"},
      {"bad escape in a key", "pr%zz=P&reason=Unstable&os=XP",
       "malformed percent escape in a query key"},
      {"escaped NUL", "prj=P&reason=Other%3a+a%00b&os=XP", "NUL byte in the value of \"reason\""},
      {"raw NUL", std::string("prj=P&reason=Unst\0able&os=XP", 28),
       "NUL byte in the value of \"reason\""},
      {"escaped NUL in a key", "prj%00=P&reason=Unstable&os=XP", "NUL byte in a query key"},
      {"control bytes of a key quoted", "prj=P&reason=Unstable&os=XP&a%0d%0a%22b=1",
       "unknown query key \"a\\x0d\\x0a\\x22b\""},
      {"a long key cut short", "prj=P&reason=Unstable&os=XP&" + std::string(5000, 'k') + "=1",
       "unknown query key \"" + std::string(40, 'k') + "\"..."},
      {"a long part without = cut short", "prj=P&reason=Unstable&os=XP&" + std::string(5000, 'k'),
       "query part \"" + std::string(40, 'k') + "\"... has no"},
  };
  const TextDecoder decoder;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const IngestParse parse = ParseIngestQuery(row.query, decoder);
    EXPECT_FALSE(parse.report);
    EXPECT_NE(parse.error.find(row.errorPart), std::string::npos) << parse.error;
    // Errors stay short whatever was sent: of a key of 5,000 bytes only the first 40 are quoted,
    // followed by "...". Control bytes and quotes in a key are written as \x0d and the like, so
    // they cannot break up the message.
    EXPECT_LT(parse.error.size(), 120u) << parse.error;
  }
}

// Builds escaped values at an exact decoded length, where the query is longer than the value:
// "%e9" repeated 32,768 times is 98,304 bytes of query but 32,768 bytes of product code.
std::string Repeated(const std::string& piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The limit for the reason follows from the longest typed text: 7 bytes for "Other: " and 32,767
// characters of 2 bytes each make 7 + 65,534 = 65,541. The last row adds a single "a" and is
// refused.
TEST(IngestQuery, BoundsEveryValueAboveWhatTheProgramSends) {
  // Each limit counts the bytes after percent-decoding, so a value at it is taken whether its
  // bytes come escaped or as they are, and one byte more is refused.
  const struct {
    const char* name;
    std::string prj, reason, os;
    bool taken;
    // Left empty where the value is taken; it is looked at only for refused rows.
    std::string errorPart;
  } rows[] = {
      {"product code at 32 KiB", std::string(kProductLimit, 'P'), "Unstable", "XP", true, ""},
      {"product code at 32 KiB, escaped", Repeated("%e9", kProductLimit), "Unstable", "XP", true,
       ""},
      {"product code one byte over", std::string(kProductLimit + 1, 'P'), "Unstable", "XP", false,
       "the value of \"prj\" is longer than 32768 bytes"},
      {"os at 256 bytes", "P", "Unstable", std::string(kOsLimit, 'W'), true, ""},
      {"os one escaped byte over", "P", "Unstable", Repeated("%57", kOsLimit + 1), false,
       "the value of \"os\" is longer than 256 bytes"},
      {"the longest typed text: 32,767 double-byte characters", "P",
       "Other%3a+" + Repeated("%82%a0", 32767), "XP", true, ""},
      {"a typed text one byte longer", "P", "Other%3a+" + Repeated("%82%a0", 32767) + "a", "XP",
       false, "the value of \"reason\" is longer than 65541 bytes"},
  };
  const TextDecoder decoder;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const IngestParse parse =
        ParseIngestQuery("prj=" + row.prj + "&reason=" + row.reason + "&os=" + row.os, decoder);
    EXPECT_EQ(parse.report.has_value(), row.taken) << parse.error;
    if (!row.taken) {
      EXPECT_NE(parse.error.find(row.errorPart), std::string::npos) << parse.error;
    }
  }
}

// Keys are percent-decoded before they are compared, so "%70rj" is prj and "o%73" is os.
TEST(IngestQuery, DecodesEscapedKeys) {
  const IngestParse parse = ParseIngestQuery("%70rj=P&reason=Unstable&o%73=XP", TextDecoder());
  ASSERT_TRUE(parse.report) << parse.error;
  EXPECT_EQ(parse.report->productRaw, "P");
  EXPECT_EQ(parse.report->osRaw, "XP");
}

}  // namespace
}  // namespace stats

namespace stats {
namespace {

// A report's fields are decoded in one code page, chosen on them together, and the report names
// it unless they are plain ASCII.
TEST(IngestQuery, NamesTheCodePageItsFieldsWereDecodedIn) {
  // Both pages map every high byte in these rows, so the choice rests on where the bytes stand: fc
  // between ASCII letters, as in "St\xfcrzt", speaks for windows-1252, and words made wholly of
  // high bytes speak for windows-1251.
  const TextDecoder decoder(std::vector<std::string>{"windows-1252", "windows-1251"});
  const struct {
    const char* name;
    const char* query;
    const char* codePage;
    const char* os;
  } rows[] = {
      {"plain ASCII", "prj=P&reason=Other%3a+slow&os=Windows+XP", "", "Windows XP"},
      {"Russian typed text, Russian Windows name",
       "prj=P&reason=Other%3a+%cc%e5%e4%eb%e5%ed%ed%ee&os=%c2%e8%ed%e4%ee%e2%f1", "windows-1251",
       "\xd0\x92\xd0\xb8\xd0\xbd\xd0\xb4\xd0\xbe\xd0\xb2\xd1\x81"},
      {"German typed text", "prj=P&reason=Other%3a+St%fcrzt+ab&os=XP", "windows-1252", "XP"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const IngestParse parsed = ParseIngestQuery(row.query, decoder);
    ASSERT_TRUE(parsed.report) << parsed.error;
    // The report carries the page's name, unlike DecodedText, whose codePage is an index that
    // means something only together with the decoder's list.
    EXPECT_EQ(parsed.report->codePage, row.codePage);
    EXPECT_EQ(parsed.report->os, row.os);
  }
}

}  // namespace
}  // namespace stats
