/*
 * Checks the counts export and the share links on plain strings, without a server. A query string
 * goes through ParseCountsChoice to a CountRowsQuery, and CountsBody turns that query and the rows
 * into CSV or JSON, which is compared as text or parsed again. The share tests cover the way a
 * link is read and built, the paths it opens and the refusal for a view outside its product. Most
 * tests are tables of rows, with SCOPED_TRACE naming the row that failed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CountsExport.h"
#include "ShareAccess.h"
#include "SharedSummary.h"
#include "UtcDay.h"

namespace stats {
namespace {

// The whole body of `rows` as the stream writes it.
std::string Body(const std::vector<CountRow>& rows, const CountRowsQuery& query, bool csv) {
  // The calls must come in this order: Head writes the column names and Tail closes the JSON list
  // and object, so the result parses only after Tail.
  CountsBody body(query, csv);
  std::string out;
  body.Head(out);
  for (const CountRow& row : rows) body.Row(row, out);
  body.Tail(out);
  return out;
}

// An absent group means all four columns, while an empty one means none. Empty pieces between
// commas are skipped, the order of the names does not matter, and case does: "Reason" is refused.
// Keys that belong to the view, such as product and period, leave the choice alone.
TEST(CountsChoiceTest, ReadsByAndGroupAndRefusesWhatItDoesNotKnow) {
  const struct {
    const char* query;
    bool taken;
    CountStep step;
    // The flags stand in the order product, reason, os, version, so "group=os,reason" gives
    // {false, true, true, false}.
    CountDimensions group;
  } rows[] = {
      {"", true, CountStep::Day, {true, true, true, true}},
      {"product=X&period=7", true, CountStep::Day, {true, true, true, true}},
      {"by=week", true, CountStep::Week, {true, true, true, true}},
      {"by=day&group=reason", true, CountStep::Day, {false, true, false, false}},
      {"group=os%2Creason", true, CountStep::Day, {false, true, true, false}},
      {"group=product,,os", true, CountStep::Day, {true, false, true, false}},
      {"group=version,product", true, CountStep::Day, {true, false, false, true}},
      {"group=", true, CountStep::Day, {false, false, false, false}},
      {"by=month", false, CountStep::Day, {}},
      {"by=", false, CountStep::Day, {}},
      {"group=typed_text", false, CountStep::Day, {}},
      {"group=reason,Reason", false, CountStep::Day, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    const auto choice = ParseCountsChoice(row.query);
    // This has to be an ASSERT, because std::get below throws when the variant holds the refusal.
    ASSERT_EQ(std::holds_alternative<CountsExportChoice>(choice), row.taken);
    if (!row.taken) continue;
    const CountRowsQuery& query = std::get<CountsExportChoice>(choice).query;
    EXPECT_EQ(query.step, row.step);
    EXPECT_EQ(query.group, row.group);
    // The links' query reads back as the same choice.
    const auto again = ParseCountsChoice(CountsChoiceQuery(query.step, query.group));
    // With no columns chosen the written query must still say so: if group were left out, it would
    // read back as all four.
    EXPECT_EQ(std::get<CountsExportChoice>(again).query.group, row.group);
  }
}

// Hostile product codes and Windows names stay one cell each, spreadsheets do not run them, and
// the JSON holds them as they are (the controls escaped).
TEST(CountsExportTest, CsvAndJsonCellsOfHostileCodes) {
  const std::int64_t day = *ParseUtcDay("2026-03-02");
  // The fields of a row are day, product, reason, os, count and version. The version comes last
  // here but third among the columns written below.
  const std::vector<CountRow> rows = {
      {day, "=HYPERLINK(\"http://x\")", 0, "Windows XP", 3, "2.4"},
      {day, "a,b", -1, "-1+1", 2, "=1+1"},
      {day, "line\nbreak", 6, "@SUM(A1)", 1, ""},
      {day, "Velmora", 1, "\x1b]0;owned\x07", 4, "1,2"},
  };
  CountRowsQuery query;
  // A default query means days and all four columns. Reason -1 gives an empty cell, a leading =, @
  // or - gets an apostrophe in front, and a comma, quote or line break puts the cell in quotes.
  // ESC and BEL each become U+FFFD.
  EXPECT_EQ(
      Body(rows, query, true),
      "day,product,version,reason,os,count\r\n"
      "2026-03-02,\"'=HYPERLINK(\"\"http://x\"\")\",2.4,Unstable,Windows XP,3\r\n"
      "2026-03-02,\"a,b\",'=1+1,,'-1+1,2\r\n"
      "2026-03-02,\"line\nbreak\",,Other,'@SUM(A1),1\r\n"
      "2026-03-02,Velmora,\"1,2\",Lacks some functions,\xef\xbf\xbd]0;owned\xef\xbf\xbd,4\r\n");
  // JSON gets no apostrophes and no replacement characters: parsing gives back the exact texts,
  // even ESC.
  const auto json = nlohmann::json::parse(Body(rows, query, false));
  EXPECT_EQ(json["by"], "day");
  EXPECT_EQ(json["columns"],
            nlohmann::json({"day", "product", "version", "reason", "os", "count"}));
  ASSERT_EQ(json["rows"].size(), 4u);
  EXPECT_EQ(json["rows"][0]["product"], "=HYPERLINK(\"http://x\")");
  EXPECT_EQ(json["rows"][1]["reason"], "");
  EXPECT_EQ(json["rows"][2]["product"], "line\nbreak");
  EXPECT_EQ(json["rows"][3]["os"], "\x1b]0;owned\x07");
  EXPECT_EQ(json["rows"][3]["count"], 4);
  EXPECT_EQ(json["rows"][1]["version"], "=1+1");
  // The ESC that parsing gave back above must have travelled as an escape, since the raw byte is
  // nowhere in the body.
  EXPECT_EQ(Body(rows, query, false).find('\x1b'), std::string::npos);

  // Only the chosen columns, per week.
  query.step = CountStep::Week;
  // Reason alone is chosen. The first column is not part of the group: it follows the step, so its
  // name changes from day to week.
  query.group = {false, true, false, false};
  const std::vector<CountRow> weeks = {{day, "", 2, "", 9, ""}};
  EXPECT_EQ(Body(weeks, query, true), "week,reason,count\r\n2026-03-02,Resource hungry,9\r\n");
  // Compared as text rather than parsed, which also fixes the order of the keys and the line end
  // after the object.
  EXPECT_EQ(Body(weeks, query, false),
            "{\"by\":\"week\",\"columns\":[\"week\",\"reason\",\"count\"],\"rows\":[{\"week\":"
            "\"2026-03-02\",\"reason\":\"Resource hungry\",\"count\":9}]}\n");
  // No rows: the header alone, an empty list.
  EXPECT_EQ(Body({}, query, true), "week,reason,count\r\n");
  EXPECT_EQ(Body({}, query, false),
            "{\"by\":\"week\",\"columns\":[\"week\",\"reason\",\"count\"],\"rows\":[]}\n");
}

// Day numbers count from 1970-01-01, so the Monday of day 0 is day -3. The first row therefore
// needs rounding down below zero, where plain integer division would round towards zero.
TEST(WeekStartTest, TheMondayOfTheWeek) {
  const struct {
    const char* day;
    const char* monday;
  } rows[] = {
      {"1970-01-01", "1969-12-29"},  // a Thursday
      {"2026-03-02", "2026-03-02"},  // a Monday
      {"2026-03-08", "2026-03-02"},  // the Sunday after
      {"2026-03-09", "2026-03-09"}, {"2026-12-31", "2026-12-28"},
      {"2027-01-03", "2026-12-28"},  // a week across the year
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.day);
    EXPECT_EQ(FormatUtcDay(WeekStart(*ParseUtcDay(row.day))), row.monday);
  }
}

// A token is the whole rest of the path after "/s/", made of letters, digits, - and _. An escaped
// slash is not decoded into a longer path, it makes the path no link at all.
TEST(ShareAccessTest, TheLinksPathItsUrlAndWhatItMaySee) {
  const struct {
    const char* path;
    std::optional<std::string> token;
  } paths[] = {
      {"/s/abcDEF-_09", "abcDEF-_09"}, {"/s/", std::nullopt},        {"/s/abc/def", std::nullopt},
      {"/s/abc%2Fdef", std::nullopt},  {"/s/abc.def", std::nullopt}, {"/sabc", std::nullopt},
      {"/x/s/abc", std::nullopt},
  };
  for (const auto& row : paths) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(ShareTokenOfPath(row.path), row.token);
  }
  // The longest token taken has 128 characters.
  EXPECT_EQ(ShareTokenOfPath("/s/" + std::string(128, 'a')), std::string(128, 'a'));
  EXPECT_EQ(ShareTokenOfPath("/s/" + std::string(129, 'a')), std::nullopt);

  // Paths are matched whole: a slash at the end of an allowed one is enough to shut it out, and so
  // is the similar name "/export.csv".
  const struct {
    const char* path;
    bool may;
  } seen[] = {
      {"/", true},
      {"/export/counts.csv", true},
      {"/export/counts.json", true},
      {"/export.csv", false},
      {"/export.json", false},
      {"/api/summary", false},
      {"/metrics", false},
      {"/export/counts.csv/", false},
  };
  for (const auto& row : seen) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(ShareMaySee(row.path), row.may);
  }

  // One slash joins the base and "s/", whether or not the base ends in one, and a path in the base
  // is kept.
  EXPECT_EQ(ShareLinkUrl("https://stats.example.com", "T"), "https://stats.example.com/s/T");
  EXPECT_EQ(ShareLinkUrl("https://stats.example.com/", "T"), "https://stats.example.com/s/T");
  EXPECT_EQ(ShareLinkUrl("https://example.com/stats/", "T"), "https://example.com/stats/s/T");
  EXPECT_EQ(ShareCookie(std::string("a=1; uninstall_stats_share=T; b=2")), "T");
  EXPECT_EQ(ShareCookie(std::nullopt), std::nullopt);
}

// A view without a product is sent on with 303 when it is a page, but gets 403 when it is data.
// Naming another product gives 403 for both, and codes are compared with their case.
TEST(ShareRefusalTest, HoldsTheViewToTheSharedProduct) {
  const auto view = [](std::optional<std::string> product) {
    DashboardView v;
    v.filter.product = std::move(product);
    return v;
  };
  const struct {
    const char* name;
    std::optional<std::string> product;
    bool page;
    int status;  // 0: shown
  } rows[] = {
      {"its product's page", "Velmora", true, 0},
      {"its product's counts", "Velmora", false, 0},
      {"the page of all products", std::nullopt, true, 303},
      {"the counts of all products", std::nullopt, false, 403},
      {"another product's page", "Other", true, 403},
      {"another product's counts", "Other", false, 403},
      {"a code that differs in case", "velmora", true, 403},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto refused = ShareRefusal(view(row.product), "Velmora", row.page);
    EXPECT_EQ(refused ? refused->status : 0, row.status);
  }
}

}  // namespace
}  // namespace stats
