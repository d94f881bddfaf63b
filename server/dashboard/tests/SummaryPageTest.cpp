/*
 * Fills DashboardSummary values by hand, renders them with SummaryPage and SummaryJson, and looks
 * for exact fragments in the result, so no database is needed. The first tests take the small text
 * helpers alone: escaping, trends and the cutting of long texts. The page tests then cover
 * escaping, links, paging and the split of Other, and the last ones how days are grouped into
 * bars. Days are numbers counted from 1970-01-01; the 20089 used throughout is 2025-01-01.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "DashboardSummary.h"
#include "HtmlText.h"
#include "SummaryJson.h"
#include "SummaryPage.h"

namespace stats {
namespace {

// An ampersand is escaped even where it already starts an entity, so &amp; turns into &amp;amp;
// and is shown just as it was stored. Letters outside ASCII stay as they are.
TEST(HtmlTest, EscapesEveryCharacterThatEndsAnElementOrAnAttribute) {
  EXPECT_EQ(Html("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;");
  EXPECT_EQ(Html("\"><img src=x onerror='a()'>&amp;"),
            "&quot;&gt;&lt;img src=x onerror=&#39;a()&#39;&gt;&amp;amp;");
  EXPECT_EQ(Html("Größe"), "Größe");
}

// No value before gives an empty text. A value before of 0 cannot be divided by: it gives "new" if
// there are reports now and "0 %" if there are none. Otherwise it is the change relative to the
// value before: 112 against 100 is +12 %, 95 against 100 is -5 %, written with the real minus
// sign.
TEST(TrendTextTest, ComparesWithThePeriodBefore) {
  const struct {
    std::int64_t total;
    std::optional<std::int64_t> before;
    const char* text;
  } rows[] = {{10, {}, ""},        {10, 0, "new"},         {0, 0, "0 %"},
              {112, 100, "+12 %"}, {95, 100, "\u22125 %"}, {100, 100, "0 %"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(TrendText(ProductTotal{"p", row.total, row.before}), row.text);
  }
}

// The limit counts bytes, but a UTF-8 character is never split. With a three-byte character
// starting one byte before the limit, the cut moves back to TypedTextShown - 1 and all three bytes
// are omitted. If the character ends exactly at the limit it stays, and only the "y" after it is
// omitted.
TEST(ShownTypedTextTest, CutsLongTextsAtACharactersStart) {
  const std::string euro = "\xe2\x82\xac";  // three bytes
  const struct {
    const char* name;
    std::string text;
    std::size_t shown;
  } rows[] = {
      {"short", "too slow", 8},
      {"exactly the limit", std::string(TypedTextShown, 'x'), TypedTextShown},
      {"one byte more", std::string(TypedTextShown + 1, 'x'), TypedTextShown},
      {"a character across the limit", std::string(TypedTextShown - 1, 'x') + euro,
       TypedTextShown - 1},
      {"a character ending at the limit", std::string(TypedTextShown - 3, 'x') + euro + "y",
       TypedTextShown},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ShownText shown = ShownTypedText(row.text);
    EXPECT_EQ(shown.text.size(), row.shown);
    // The shown text is an unchanged beginning of the stored one, and together with the omitted
    // bytes it accounts for the whole length.
    EXPECT_EQ(shown.text, row.text.substr(0, row.shown));
    EXPECT_EQ(shown.omittedBytes, row.text.size() - row.shown);
  }
}

// Puts markup into the products, systems, typed texts, versions, filters and search, each starting
// with a quote and a bracket so that it would also break out of an attribute. The numbers agree
// with each other: 1 and 2 reports on two days make the total of 3, all of them for reason 6. The
// JSON test at the end uses the same summary.
DashboardSummary HostileSummary() {
  DashboardSummary summary;
  summary.today = 20089;
  summary.view.period = "7";
  summary.view.search = "\"><b>";
  const std::string hostile = "\"><img src=x onerror=alert(1)><script>alert(2)</script>";
  summary.view.filter.os = hostile;  // a chip, and in every link of the page
  summary.products = {hostile};
  summary.systems = {hostile};
  summary.total = 3;
  summary.productTotals = {{hostile, 3, 1}};
  summary.days = {{20088, 1}, {20089, 2}};
  summary.reasons = {{6, 3}};
  summary.systemTotals = {{hostile, 3}};
  summary.reasonBySystem = {{6, hostile, 3}};
  summary.typed.rows = {{hostile, 20089, hostile, hostile, 3, 77, 0, hostile}};
  summary.typed.next = TypedTextCursor{20089, 77};
  summary.common.rows = {{hostile, 3, 20088, 20089, 77}};
  summary.common.groups = 1;
  // A version is whatever a sender put at the end of the code: in the list, the filter's
  // choice, the chart's marker and the comparison.
  summary.view.filter.product = hostile;
  summary.view.filter.version = hostile;
  // With no names given, the first version is compared with the second, so the hostile name
  // appears in the comparison too.
  summary.versions = ChooseVersionComparison(
      {{hostile, 20088, 2, 2, {{6, 2}}}, {"1.0", 20080, 1, 1, {{6, 1}}}}, "", "");
  return summary;
}

TEST(SummaryPageTest, NoStoredTextReachesThePageAsMarkup) {
  const std::string page = SummaryPage(HostileSummary());
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // Shows that the text did reach the page, escaped. Without this the checks above would also pass
  // on a page that left it out.
  EXPECT_NE(page.find("&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos);
  // The page's own script tag has attributes, so the search for a bare script tag above does not
  // hit it.
  EXPECT_NE(page.find("<script src=\"/dashboard.js\" defer></script>"), std::string::npos);
  EXPECT_NE(page.find("Days are UTC"), std::string::npos);
  // Day 20088, the first day of the hostile version, is 2024-12-31.
  EXPECT_NE(page.find("<g class=\"marker\" data-day=\"2024-12-31\">"), std::string::npos);
  EXPECT_NE(page.find("<table id=\"version-comparison\""), std::string::npos);
}

TEST(SummaryPageTest, TheExportLinksKeepTheSearchAndThePagingDoesNot) {
  DashboardSummary summary;
  summary.today = 20089;
  summary.view.period = "7";
  summary.view.filter.product = "Alpha";
  // Needs encoding in three ways: letters outside ASCII as their UTF-8 bytes, the space as %20 and
  // the percent sign as %25.
  summary.view.search = "Медленно 50%";
  summary.view.after = TypedTextCursor{20089, 77};
  const std::string page = SummaryPage(summary);
  const std::string query =
      "product=Alpha&amp;period=7&amp;q=%D0%9C%D0%B5%D0%B4%D0%BB%D0%B5%D0%BD%D0%BD%D0%BE%2050%25";
  // The closing quote right after the query matters: it shows that the position of the paging, set
  // above, is not appended.
  EXPECT_NE(page.find("href=\"/export.csv?" + query + "\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"/export.json?" + query + "\""), std::string::npos);
}

TEST(SummaryPageTest, TheMostCommonTextsArePagedAndSayWhatTheyCounted) {
  DashboardSummary summary;
  summary.today = 20089;
  summary.view.period = "30";
  // The position of a page in the middle of the list: 20 texts came before it, which is where the
  // ranks 21 and 22 below come from.
  summary.view.commonAfter = CommonTextCursor{9, 500};
  // Both texts were counted 7 times, so the count alone could not say where the next page starts.
  // The position therefore also holds the last row's 300, and is written as 7.300.
  summary.common.rows = {{"crashes when printing", 7, 20060, 20089, 400},
                         {"", 7, 20070, 20071, 300}};
  summary.common.groups = 40;
  summary.common.before = 20;
  summary.common.next = CommonTextCursor{7, 300};
  summary.common.countedFromDay = 20070;
  const std::string page = SummaryPage(summary);
  // Ranks go on from the page before.
  EXPECT_NE(page.find("<td class=\"n\">21</td><td class=\"text\">crashes when printing</td>"
                      "<td class=\"n\">7</td><td>2024-12-03</td><td>2025-01-01</td>"),
            std::string::npos)
      << page;
  // An empty text is a group like the others and keeps its rank, but needs words in its place to
  // be seen.
  EXPECT_NE(page.find("<td class=\"n\">22</td><td class=\"text\"><i>(empty)</i>"),
            std::string::npos);
  EXPECT_NE(
      page.find(
          "id=\"common-next\" rel=\"next\" href=\"/?period=30&amp;common_after=7.300#common\""),
      std::string::npos);
  // The link to the first page is the same view without a position.
  EXPECT_NE(page.find("id=\"common-first\" href=\"/?period=30#common\""), std::string::npos);
  EXPECT_NE(page.find("40 different texts"), std::string::npos);
  EXPECT_NE(page.find("Counted from 2024-12-13 on"), std::string::npos);
  const auto json = nlohmann::json::parse(SummaryJson(summary)).at("common_texts");
  EXPECT_EQ(json.at("rows")[0].at("rank"), 21);
  EXPECT_EQ(json.at("rows")[0].at("first_day"), "2024-12-03");
  EXPECT_EQ(json.at("rows")[1].at("count"), 7);
  EXPECT_EQ(json.at("next"), "7.300");
  EXPECT_EQ(json.at("counted_from"), "2024-12-13");
  EXPECT_EQ(json.at("groups"), 40);
}

// How often `needle` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  // Goes on one character after each hit, so overlapping hits count too: "aa" is found twice in
  // "aaa".
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SummaryPageTest, RowsAndBarsLinkTheirFilterAndTheFiltersAreChips) {
  DashboardSummary summary;
  summary.today = 20089;
  // The query names no period; the links below show that the view then takes 30 days.
  summary.view = ParseDashboardView("product=P&reason=2&tz=UTC", summary.today);
  summary.total = 10;
  // The day in the middle has no reports but must still get its bar and link, which makes three
  // links.
  summary.days = {{20087, 4}, {20088, 0}, {20089, 6}};
  summary.reasons = {{0, 4}, {2, 6}};
  summary.systemTotals = {
      {"Windows XP", 5}, {"Windows 7", 3}, {"Windows 98", 1}, {"Windows ME", 1}, {"Mac", 0, true}};
  summary.reasonBySystem = {{0, "Windows XP", 2}, {0, "Windows ME", 1}, {0, "Mac", 1, true},
                            {2, "Windows 7", 3},  {2, "Windows 98", 1}, {2, "Windows XP", 2}};
  const std::string page = SummaryPage(summary);
  // Cuts the page down to the chart first, since links elsewhere on the page would be counted as
  // well.
  const auto days = page.substr(page.find("<svg class=\"days\""));
  EXPECT_EQ(Count(days.substr(0, days.find("</svg>")), "<a href="), summary.days.size());
  // A bar's link puts its day in the place of the period and keeps the other filters.
  EXPECT_NE(page.find("<a href=\"/?product=P&day=2025-01-01&reason=2&tz=UTC\"><title>"
                      "2025-01-01: 6</title>"),
            std::string::npos);
  // A reason's link replaces the reason already chosen, 2, instead of adding a second one.
  EXPECT_NE(page.find("<a href=\"/?product=P&period=30&reason=0&tz=UTC\">"), std::string::npos);
  // A cell's link sets the system and the reason together.
  EXPECT_NE(page.find("<a href=\"/?product=P&period=30&os=Windows%20ME&reason=2&"
                      "tz=UTC\">"),
            std::string::npos);
  // The other values together are no filter: their row and column are no link to a view (the
  // section's links to its counts, /export/counts.*, are not views).
  const auto systems = page.substr(page.find("<section id=\"systems\""));
  EXPECT_EQ(Count(systems.substr(0, systems.find("</section>")), "<a href=\"/?"), 4u);
  // The chips: product and reason, each a link without it.
  EXPECT_NE(page.find("<a class=\"chip\" href=\"/?period=30&reason=2&tz=UTC\""), std::string::npos);
  EXPECT_NE(page.find("<a class=\"chip\" href=\"/?product=P&period=30&tz=UTC\""),
            std::string::npos);
  // The view also has a period and a time zone, but these get no chip.
  EXPECT_EQ(Count(page, "class=\"chip\""), 2u);
  // A phone's reason-by-Windows table: XP, 7 and 98 or ME (ties in the order of the chart), and
  // the others summed per reason: Windows ME and the other values.
  EXPECT_EQ(Count(page, "<th class=\"n rest\">"), 2u);
  // The row of reason 0: 1 for Windows ME, 1 for the other values, and their sum of 2 for the
  // narrow table.
  EXPECT_NE(page.find("<td class=\"n rest\">1</td><td class=\"n rest\">1</td><td class=\"n "
                      "sum narrow\">2</td></tr>"),
            std::string::npos)
      << page;
  // Five columns fit a middling screen: no sum for it.
  EXPECT_EQ(Count(page, "sum medium"), 0u);
}

// The typed row is Other less those without an answer, and the row without an answer is at most
// Other: 10 with 3 gives 7 and 3, while 2 with 5 gives 0 and 2. The two rows thus add up to Other.
TEST(SummaryPageTest, TheReasonsKeepNoAnswerApartFromOtherTyped) {
  const struct {
    const char* name;
    std::int64_t other, noAnswer;            // "Other" reports, of them without an answer
    std::int64_t typedShown, noAnswerShown;  // the two rows
  } rows[] = {
      {"some typed, some not", 10, 3, 7, 3},
      {"every one typed", 10, 0, 10, 0},
      {"none typed", 4, 4, 0, 4},
      // Counts that do not add up (a purge between the two reads) never go below 0.
      {"more without an answer than of Other", 2, 5, 0, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DashboardSummary summary;
    summary.today = 20089;
    summary.view = ParseDashboardView("period=7", summary.today);
    summary.total = 4 + row.other;
    summary.days = {{20089, summary.total}};
    summary.reasons = {{0, 4}, {6, row.other}};
    summary.shares.period.noAnswer = row.noAnswer;
    const std::string page = SummaryPage(summary);
    const std::string reasons = page.substr(page.find("<section id=\"reasons\""));
    const std::string chart = reasons.substr(0, reasons.find("</svg>"));
    // Finds a row by its label, then reads the next value's text up to the first space, which
    // leaves the count. The brackets around the label make it match whole, so "Other" does not
    // find "Other, typed".
    const auto value = [&](const std::string& label) {
      const std::size_t at = chart.find(">" + label + "</text>");
      if (at == std::string::npos) return std::string("no row");
      const std::size_t start = chart.find("class=\"value\"", at);
      const std::size_t text = chart.find('>', start) + 1;
      return chart.substr(text, chart.find(' ', text) - text);
    };
    EXPECT_EQ(value("Other, typed"), std::to_string(row.typedShown));
    EXPECT_EQ(value("No answer given"), std::to_string(row.noAnswerShown));
    // The two rows stand in place of a plain Other row, which would count the same reports again.
    EXPECT_EQ(value("Other"), "no row");
    // "Other" links its filter, which holds both; no filter is no answer alone.
    EXPECT_EQ(Count(chart, "<a href="), 2u);
    EXPECT_NE(chart.find("<title>Show only Other (typed, and no answer given)</title>"),
              std::string::npos);
  }
}

TEST(SummaryPageTest, AnEmptyDatabaseSaysHowToPointTheProgramHere) {
  DashboardSummary summary;
  summary.databaseEmpty = true;
  const std::string page = SummaryPage(summary);
  EXPECT_NE(page.find("-DSTATS_HOST=your.host"), std::string::npos);
  // No chart at all is drawn, only the help.
  EXPECT_EQ(page.find("<svg"), std::string::npos);
}

TEST(SummaryJsonTest, HoldsWhatThePageShows) {
  const auto json = nlohmann::json::parse(SummaryJson(HostileSummary()));
  EXPECT_EQ(json.at("total"), 3);
  EXPECT_EQ(json.at("days").size(), 2u);
  EXPECT_EQ(json.at("days")[1].at("day"), "2025-01-01");
  // Reason 6 comes out by its name, and its 3 of 3 reports as a share of 1.0, a fraction and not a
  // percentage.
  EXPECT_EQ(json.at("reasons")[0].at("reason"), "Other");
  EXPECT_EQ(json.at("reasons")[0].at("share"), 1.0);
  EXPECT_EQ(json.at("products")[0].at("previous_total"), 1);
  EXPECT_EQ(json.at("typed_texts").at("next"), "20089.77");
  // A filter that is not set is present as null, so a reader can rely on the key.
  EXPECT_EQ(json.at("filter").at("since"), nullptr);
  ASSERT_EQ(json.at("versions").size(), 2u);
  // Day 20080, where version 1.0 was first seen.
  EXPECT_EQ(json.at("versions")[1].at("first_day"), "2024-12-23");
  EXPECT_EQ(json.at("version_comparison").at("against"), "1.0");
  EXPECT_EQ(json.at("version_comparison").at("reasons")[6].at("compare_share"), 1.0);
}

}  // namespace
}  // namespace stats

namespace stats {
namespace {

// Both sides of each limit: 184 days are still drawn singly, 185 in weeks. 366 weeks, 2562 days,
// are the most that weeks cover; one day more would need a 367th bar, so runs grow to 8 days.
// 36500 days in runs of 100 give 365 bars.
TEST(DayBarsTest, HalfAYearDayByDayThenWeeksThenLongerRuns) {
  const struct {
    std::int64_t span;
    int perBar;
  } rows[] = {{1, 1},   {31, 1},      {184, 1},         {185, 7},
              {365, 7}, {366 * 7, 7}, {366 * 7 + 1, 8}, {36500, 100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.span);
    EXPECT_EQ(DaysPerBar(row.span), row.perBar);
  }
}

// Runs start at the first day of the period, not at the first day with reports, and each bar
// carries its run's first day. In runs of three from day 10, days 10 to 12 add up to 1 + 0 + 2 =
// 3, and days 16 and 17 still get a bar of 0.
TEST(DayBarsTest, EveryDayOfThePeriodOrRunsOfDaysWhenItIsLong) {
  const std::vector<DayTotal> counted = {{10, 1}, {12, 2}, {13, 3}, {40, 4}};
  const struct {
    const char* name;
    std::int64_t first, last;
    int perBar;
    std::vector<std::pair<std::int64_t, std::int64_t>> bars;
  } rows[] = {
      {"day by day, empty days as 0", 10, 14, 1, {{10, 1}, {11, 0}, {12, 2}, {13, 3}, {14, 0}}},
      {"days outside the period left out", 12, 12, 1, {{12, 2}}},
      {"runs of three", 10, 17, 3, {{10, 3}, {13, 3}, {16, 0}}},
      {"a run past the end", 38, 41, 2, {{38, 0}, {40, 4}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<std::int64_t, std::int64_t>> bars;
    for (const DayTotal& bar : DayBars(counted, row.first, row.last, row.perBar)) {
      bars.emplace_back(bar.day, bar.count);
    }
    EXPECT_EQ(bars, row.bars);
  }
}

}  // namespace
}  // namespace stats
