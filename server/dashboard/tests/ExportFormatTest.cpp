#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ExportFormat.h"

namespace stats {
namespace {

TEST(CsvCellTest, QuotesWhatNeedsItAndNeutralisesFormulas) {
  const struct {
    const char* text;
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
      {" =1", " =1"},
      {"'quoted", "'quoted"},
      {"Пользователь", "Пользователь"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CsvCell(row.text), row.cell);
  }
}

StoredReport SampleReport() {
  StoredReport report;
  report.id = 42;
  report.receivedAtMs = 1728000001234;  // 2024-10-04T00:00:01.234Z
  report.day = 20000;
  report.product = "Prod, \"X\"";
  report.reason = 6;
  report.reasonText = "Other: =cmd|' /C calc'!A0";
  report.typedText = "=cmd|' /C calc'!A0";
  report.os = "Windows XP";
  return report;
}

TEST(ExportFormatTest, CsvRowHasTheHeaderColumnsAndEndsInCrLf) {
  std::string out = ExportHeader(ExportFormat::Csv);
  AppendExportRow(ExportFormat::Csv, SampleReport(), out);
  StoredReport unknown = SampleReport();
  unknown.reason.reset();
  unknown.typedText.reset();
  unknown.reasonText = "-something";
  AppendExportRow(ExportFormat::Csv, unknown, out);
  EXPECT_EQ(
      out,
      "id,time,day,product,reason,reason_text,typed_text,os\r\n"
      "42,2024-10-04T00:00:01.234Z,2024-10-04,\"Prod, \"\"X\"\"\",Other,"
      "Other: =cmd|' /C calc'!A0,'=cmd|' /C calc'!A0,Windows XP\r\n"
      "42,2024-10-04T00:00:01.234Z,2024-10-04,\"Prod, \"\"X\"\"\",,'-something,,Windows XP\r\n");
}

TEST(ExportFormatTest, JsonLineHasTheSameNamesAndKeepsTextsAsTheyAre) {
  std::string out = ExportHeader(ExportFormat::JsonLines);
  AppendExportRow(ExportFormat::JsonLines, SampleReport(), out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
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
  StoredReport unknown = SampleReport();
  unknown.reason.reset();
  unknown.typedText.reset();
  std::string second;
  AppendExportRow(ExportFormat::JsonLines, unknown, second);
  const auto parsed = nlohmann::json::parse(second);
  EXPECT_EQ(parsed.at("reason"), "");
  EXPECT_TRUE(parsed.at("typed_text").is_null());
}

}  // namespace
}  // namespace stats

namespace stats {
namespace {

// Each JSON line is what nlohmann-json itself makes of the same report, whatever the texts hold.
TEST(ExportFormatTest, JsonLinesEqualWhatTheJsonLibraryWrites) {
  const char* texts[] = {
      "",
      "plain text",
      "quote \" and \\ backslash",
      "tab\tnew line\ncarriage\r",
      "\x01\x1f\x7f",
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
    nlohmann::ordered_json expected;
    expected["id"] = report.id;
    expected["time"] = "2024-10-04T00:00:01.234Z";
    expected["day"] = "2024-10-04";
    expected["product"] = text;
    expected["reason"] = "Other";
    expected["reason_text"] = text;
    expected["typed_text"] = text;
    expected["os"] = text;
    EXPECT_EQ(line, expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }
}

}  // namespace
}  // namespace stats
