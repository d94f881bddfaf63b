/*
 * Checks the export of stored reports as CSV and as JSON lines, from single cells up to whole
 * rows. CSV changes texts so that spreadsheets and terminals do not act on them, while JSON lines
 * keeps valid texts and escapes their controls. ExportHeader starts the output and AppendExportRow
 * adds one report at a time to the same string. The last test compares the JSON lines byte by byte
 * with what nlohmann-json writes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ExportFormat.h"
#include "JsonText.h"

namespace stats {
namespace {

// A formula is looked for behind leading spaces, so " =1" gets an apostrophe too, as does any text
// that starts with TAB, CR or LF. Quotes are added for a comma, a quote, CR or LF, but not for
// TAB. For "\r\n=1" both apply: the apostrophe goes in front and the quotes go around it all.
// Controls and each byte of broken UTF-8 become U+FFFD.
TEST(CsvCellTest, QuotesWhatNeedsItAndNeutralisesFormulas) {
  const struct {
    // A std::string rather than a pointer, because one row holds a NUL, at which a C string would
    // end; that row gives its length of 7 explicitly.
    std::string text;
    const char* cell;
  } rows[] = {
      {"", ""},
      {"Windows XP", "Windows XP"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"=1+2", "'=1+2"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"a=b", "a=b"},
      {" =1", "' =1"},
      {"   -1", "'   -1"},
      {" \t@x", "' \t@x"},
      {"\t=1", "'\t=1"},
      {"\tplain", "'\tplain"},
      {"\rplain", "\"'\rplain\""},
      {"\n", "\"'\n\""},
      {"\r\n=1", "\"'\r\n=1\""},
      {"  ", "  "},
      {"a\tb", "a\tb"},
      {"title \x1b]0;owned\x07", "title \xef\xbf\xbd]0;owned\xef\xbf\xbd"},
      {"\x1b[2J", "\xef\xbf\xbd[2J"},
      {std::string("nul \0 x", 7), "nul \xef\xbf\xbd x"},
      {"del \x7f", "del \xef\xbf\xbd"},
      {"csi \xc2\x9b"
       "31m",
       "csi \xef\xbf\xbd"
       "31m"},
      {"c1 \xc2\x80 \xc2\x9f; not c1 \xc2\xa0", "c1 \xef\xbf\xbd \xef\xbf\xbd; not c1 \xc2\xa0"},
      {"lone \x9b"
       "31m",
       "lone \xef\xbf\xbd"
       "31m"},
      {"cut \xe2\x82", "cut \xef\xbf\xbd\xef\xbf\xbd"},
      {"overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"=\x1b", "'=\xef\xbf\xbd"},
      {"'quoted", "'quoted"},
      {"Пользователь", "Пользователь"},
  };
  // Some texts above are split into two literals because a hex escape takes all the hex digits
  // that follow: "\x9b31m" in one piece would read 3 and 1 as part of the escape.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CsvCell(row.text), row.cell);
  }
}

// CsvCell writes for a file by default, where line breaks may stay inside quotes. For a terminal
// they are replaced, so "two\nlines" no longer needs the quotes. The apostrophe is still decided
// by the original text: a leading TAB gets one although the TAB itself is replaced.
TEST(CsvCellTest, OnATerminalLineControlsAreReplacedToo) {
  const struct {
    const char* text;
    const char* cell;
  } rows[] = {
      {"two\nlines", "two\xef\xbf\xbdlines"},
      {"back\rover", "back\xef\xbf\xbdover"},
      {"a\tb",
       "a\xef\xbf\xbd"
       "b"},
      {"\t=1", "'\xef\xbf\xbd=1"},
      {"a,b", "\"a,b\""},
      {"\x1b[2J", "\xef\xbf\xbd[2J"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CsvCell(row.text, ExportTarget::Terminal), row.cell);
  }
}

// The bytes of `out` that a terminal would take as control characters, other than the line ends
// of the rows (and, when `cellLineControls`, TAB, CR and LF anywhere).
std::string RawControls(const std::string& out, const char* lineEnd, bool cellLineControls) {
  std::string found;
  std::string rest = out;
  // Each pass removes one line end and puts in a character that is part of none, so the loop ends.
  for (std::size_t at; (at = rest.find(lineEnd)) != std::string::npos;) {
    rest.replace(at, std::char_traits<char>::length(lineEnd), "|");
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Plain char may be signed, in which case 0xc2 would be negative and the comparisons below
    // would go wrong.
    const auto byte = static_cast<unsigned char>(rest[i]);
    const bool line = byte == '\t' || byte == '\r' || byte == '\n';
    // In UTF-8 the C1 controls U+0080 to U+009F are 0xc2 followed by 0x80 to 0x9f. From 0xa0 on
    // the second byte belongs to printable characters, so "\xc2\xa0" is not counted.
    if ((byte < 0x20 && !(line && cellLineControls)) || byte == 0x7f ||
        (byte == 0xc2 && i + 1 < rest.size() && static_cast<unsigned char>(rest[i + 1]) < 0xa0)) {
      // The byte values are collected in decimal, so a failure shows what got through: a raw ESC
      // appears as "27 ".
      found += std::to_string(byte) + " ";
    }
  }
  return found;
}

TEST(ExportFormatTest, NoFormatWritesAControlCharacterRaw) {
  const char* texts[] = {
      "\x1b]0;retitled\x07",
      "\x1b[2J\x1b[H",
      "\x1b[31mred",
      "\x7f\x7f",
      "\xc2\x9b"
      "2J",
      "\x9b"
      "2J",
      "\x01\x08\x1b",
      "line\r\nbreak\ttab",
  };
  const struct {
    const char* name;
    ExportFormat format;
    ExportTarget target;
    const char* lineEnd;
    // True for CSV to a file alone, where TAB, CR and LF may stand in a cell. JSON writes them as
    // escapes for either target.
    bool cellLineControls;
  } targets[] = {
      {"CSV to a file", ExportFormat::Csv, ExportTarget::File, "\r\n", true},
      {"CSV to a terminal", ExportFormat::Csv, ExportTarget::Terminal, "\r\n", false},
      {"JSON lines to a file", ExportFormat::JsonLines, ExportTarget::File, "\n", false},
      {"JSON lines to a terminal", ExportFormat::JsonLines, ExportTarget::Terminal, "\n", false},
  };
  for (const auto& target : targets) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(target.name) + ": " + text);
      StoredReport report;
      report.id = 1;
      report.reason = 6;
      // The same text goes into every free text field set here, so a column that skipped the
      // cleaning would show up.
      report.product = report.os = report.reasonText = text;
      report.typedText = text;
      std::string out = ExportHeader(target.format);
      AppendExportRow(target.format, report, out, target.target);
      EXPECT_EQ(RawControls(out, target.lineEnd, target.cellLineControls), "");
    }
  }
}

// The tests below share this report and change their own copy of it. The product needs quoting in
// CSV, and the typed text looks like a formula.
StoredReport SampleReport() {
  StoredReport report;
  report.id = 42;
  report.receivedAtMs = 1728000001234;  // 2024-10-04T00:00:01.234Z
  // The day of the time above: 20000 times 86,400,000 ms is 1728000000000, which leaves 1,234 ms
  // after midnight.
  report.day = 20000;
  report.product = "Prod, \"X\"";
  report.reason = 6;
  // The same formula as in the typed text, but behind "Other: ", so the CSV cell gets no
  // apostrophe here and gets one there.
  report.reasonText = "Other: =cmd|' /C calc'!A0";
  report.typedText = "=cmd|' /C calc'!A0";
  report.os = "Windows XP";
  report.version = "2.4.1";
  return report;
}

TEST(ExportFormatTest, CsvRowHasTheHeaderColumnsAndEndsInCrLf) {
  std::string out = ExportHeader(ExportFormat::Csv);
  AppendExportRow(ExportFormat::Csv, SampleReport(), out);
  StoredReport unknown = SampleReport();
  // Without a reason, a typed text or a version the cells stay empty but their commas remain, so
  // both rows keep the nine columns of the header.
  unknown.reason.reset();
  unknown.typedText.reset();
  unknown.reasonText = "-something";
  unknown.version.clear();
  AppendExportRow(ExportFormat::Csv, unknown, out);
  EXPECT_EQ(
      out,
      "id,time,day,product,reason,reason_text,typed_text,os,version\r\n"
      "42,2024-10-04T00:00:01.234Z,2024-10-04,\"Prod, \"\"X\"\"\",Other,"
      "Other: =cmd|' /C calc'!A0,'=cmd|' /C calc'!A0,Windows XP,2.4.1\r\n"
      "42,2024-10-04T00:00:01.234Z,2024-10-04,\"Prod, \"\"X\"\"\",,'-something,,Windows XP,\r\n");
}

// The header is put in front here as well: that the whole output parses as one object shows that
// this format's header adds no record of its own.
TEST(ExportFormatTest, JsonLineHasTheSameNamesAndKeepsTextsAsTheyAre) {
  std::string out = ExportHeader(ExportFormat::JsonLines);
  AppendExportRow(ExportFormat::JsonLines, SampleReport(), out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  // The first line break is also the last character, so a report takes exactly one line and
  // readers can split on LF.
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  const auto line = nlohmann::json::parse(out);
  EXPECT_EQ(line.at("id"), 42);
  EXPECT_EQ(line.at("time"), "2024-10-04T00:00:01.234Z");
  EXPECT_EQ(line.at("day"), "2024-10-04");
  EXPECT_EQ(line.at("product"), "Prod, \"X\"");
  EXPECT_EQ(line.at("reason"), "Other");
  EXPECT_EQ(line.at("reason_text"), "Other: =cmd|' /C calc'!A0");
  EXPECT_EQ(line.at("typed_text"), "=cmd|' /C calc'!A0");
  EXPECT_EQ(line.at("os"), "Windows XP");
  EXPECT_EQ(line.at("version"), "2.4.1");
  StoredReport unknown = SampleReport();
  unknown.reason.reset();
  unknown.typedText.reset();
  std::string second;
  AppendExportRow(ExportFormat::JsonLines, unknown, second);
  const auto parsed = nlohmann::json::parse(second);
  // A missing reason is an empty string, whereas a missing typed text is null, which keeps it
  // apart from a text that is empty.
  EXPECT_EQ(parsed.at("reason"), "");
  EXPECT_TRUE(parsed.at("typed_text").is_null());
}

TEST(JsonTextTest, EscapesDelAndC1ThatTheLibraryWritesRaw) {
  const struct {
    const char* json;
    const char* escaped;
  } rows[] = {
      {"\"plain\"", "\"plain\""},
      {"\"\x7f\"", "\"\\u007f\""},
      {"\"\xc2\x80\xc2\x9b\xc2\x9f\"", "\"\\u0080\\u009b\\u009f\""},
      {"\"\xc2\xa0\xc2\xbf\xc3\xa9\"", "\"\xc2\xa0\xc2\xbf\xc3\xa9\""},
      {"{\"a\":[\"\x7fx\",1]}", "{\"a\":[\"\\u007fx\",1]}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(EscapeJsonControls(row.json), row.escaped);
  }
}

}  // namespace
}  // namespace stats

namespace stats {
namespace {

// Each JSON line is what nlohmann-json itself makes of the same report, whatever the texts hold,
// with DEL and C1 escaped as well.
TEST(ExportFormatTest, JsonLinesEqualWhatTheJsonLibraryWrites) {
  const char* texts[] = {
      "",
      "plain text",
      "quote \" and \\ backslash",
      "tab\tnew line\ncarriage\r",
      "\x01\x1f\x7f",
      "c1 \xc2\x80\xc2\x9b\xc2\x9f, not c1 \xc2\xa0",
      "Größe, дорого",
      "bad \xff\xfe bytes",
      "cut \xe2\x82",
      "\xed\xa0\x80 surrogate",
      "</script><script>alert(1)</script>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    StoredReport report = SampleReport();
    report.product = report.os = report.reasonText = text;
    report.typedText = text;
    std::string line;
    AppendExportRow(ExportFormat::JsonLines, report, line);
    // ordered_json keeps the order of insertion. The plain json type sorts its keys, and the
    // comparison of the bytes below would fail.
    nlohmann::ordered_json expected;
    expected["id"] = report.id;
    expected["time"] = "2024-10-04T00:00:01.234Z";
    expected["day"] = "2024-10-04";
    expected["product"] = text;
    expected["reason"] = "Other";
    expected["reason_text"] = text;
    expected["typed_text"] = text;
    expected["os"] = text;
    expected["version"] = "2.4.1";
    // The arguments ask for one line without indentation and for UTF-8 left unescaped. With the
    // replace handler invalid bytes become U+FFFD; the default handler would throw on "\xff\xfe".
    EXPECT_EQ(line, EscapeJsonControls(
                        expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
                        "\n");
    // The added escapes change the spelling but not the value: both texts parse to the same
    // object.
    EXPECT_EQ(nlohmann::json::parse(line),
              nlohmann::json::parse(
                  expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
}

}  // namespace
}  // namespace stats
