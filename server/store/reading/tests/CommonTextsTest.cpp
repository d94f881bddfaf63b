/*
 * Tests the grouping, ranking and paging of typed texts, first in the tally alone and then through
 * a reader on each database. The tally is fed rows newest day first until it refuses one. The
 * fixture stores a few reports in a fresh set-up for each test, in two batches, and opens a reader
 * on the same database. A test may store, delete or purge more through the store and then compares
 * the pages that the reader gives, where spelling, order and days all count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ReportReader.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

constexpr std::int64_t Day0 = 20000;  // 2024-10-04

// A text of a page as compared: its text, count, first and last day (from Day0).
using Ranked = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>;

// Keeps the page's order, so that comparing the result checks the ranking as well as the groups.
std::vector<Ranked> RankedOf(const CommonTextPage& page) {
  std::vector<Ranked> ranked;
  for (const CommonText& text : page.rows) {
    ranked.emplace_back(text.text, text.count, text.firstDay - Day0, text.lastDay - Day0);
  }
  return ranked;
}

TEST(CommonTextTallyTest, CountsWholeDaysWithinTheBudget) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> rowsADay;  // newest day first: day 9, 8, ...
    std::int64_t counted;                // reports of the groups in all
    std::optional<std::int64_t> countedFrom;
    bool partDay;
  };
  // Only a refused row starts the cut: a total of exactly CommonTextRows leaves countedFromDay
  // empty, while one row more on day 8 sets it to 9. A single day beyond the budget cannot be left
  // out, or nothing would remain, so its first CommonTextRows rows count and partDay says so.
  const Case cases[] = {
      {"within the budget", {3, 4}, 7, std::nullopt, false},
      {"the budget exactly", {CommonTextRows - 10, 10}, CommonTextRows, std::nullopt, false},
      {"the cut day is left out", {30000, 30000}, 30000, 9, false},
      {"cut at a day's end", {CommonTextRows, 1}, CommonTextRows, 9, false},
      {"one day beyond the budget", {CommonTextRows + 5}, CommonTextRows, 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommonTextTally tally;
    std::int64_t id = 10'000'000;
    std::int64_t day = 9;
    // Stays false from the first refusal on, so no row of that day or of an older one is offered
    // after it.
    bool taken = true;
    for (const std::int64_t rows : c.rowsADay) {
      for (std::int64_t i = 0; i < rows && taken; ++i) {
        // Each row its own text, the last of a day "same" as the same of every other day.
        taken = tally.Add(day, i == 0 ? "same" : "text " + std::to_string(i), 1, --id);
      }
      --day;
    }
    // The limit lies far above the budget, so one page holds every group and the sum below misses
    // none.
    const CommonTextPage page = tally.Finish(std::nullopt, 1000000);
    // Texts recur from day to day, so the counts are added up rather than the groups: 3 and 4 rows
    // make four groups, whose counts come to 7.
    std::int64_t counted = 0;
    for (const CommonText& text : page.rows) counted += text.count;
    EXPECT_EQ(counted, c.counted);
    EXPECT_EQ(page.countedFromDay, c.countedFrom);
    EXPECT_EQ(page.partDay, c.partDay);
  }
}

class CommonTextsTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A skip in the base class returns from its own SetUp only, so this one has to stop by itself
    // before it uses the database.
    if (IsSkipped()) return;
    store_ = OpenReportStore(database_, backend_->Options());
    struct Row {
      const char* product;
      const char* text;
      const char* os;
      std::int64_t day;
    };
    // Spellings that differ in case, accents, spacing or closing punctuation belong to one group,
    // in Cyrillic too. The order matters: the expected pages show the spelling stored last.
    const Row rows[] = {
        {"Alpha", "Crashes when printing.", "Windows XP", 0},
        {"Alpha", "crashes  when printing", "Windows 98", 1},
        {"Alpha", "CRASHES WHEN PRINTING!!!", "Windows XP", 2},
        {"Alpha", "Crashes when printing\u2026", "Windows XP", 2},
        {"Alpha", "no me gust\u00f3", "Windows XP", 0},
        {"Alpha", "No me gusto.", "Windows 98", 3},
        {"Alpha", "\u041c\u0415\u0414\u041b\u0415\u041d\u041d\u041e", "Windows XP", 1},
        {"Alpha", "\u043c\u0435\u0434\u043b\u0435\u043d\u043d\u043e!", "Windows XP", 3},
        {"Alpha", "\u043c\u0435\u0434\u043b\u0435\u043d\u043d\u043e", "Windows 98", 3},
        {"Alpha", "crashes when saving", "Windows XP", 1},
        {"Beta", "crashes when printing", "Windows XP", 1},
    };
    std::vector<IngestReport> reports;
    std::int64_t second = 0;
    for (const Row& row : rows) {
      // The running second gives each row its own time within its day.
      IngestReport report = MakeReport(row.product, "Other: x", row.os,
                                       (Day0 + row.day) * MsPerDay + 1000 * ++second);
      // As a decoder gives the text (UTF-8).
      report.reasonText = std::string("Other: ") + row.text;
      report.reasonRaw = report.reasonText;
      reports.push_back(report);
    }
    // Reports of other reasons count for nothing here.
    reports.push_back(MakeReport("Alpha", "Unstable", "Windows XP", Day0 * MsPerDay));
    // Two batches, so that the counts are added up across transactions.
    store_->StoreBatch(std::vector<IngestReport>(reports.begin(), reports.begin() + 5));
    // The cut falls between the two spellings of "no me gusto", so that group's count of 2 needs
    // both batches.
    store_->StoreBatch(std::vector<IngestReport>(reports.begin() + 5, reports.end()));
    reader_ = OpenReportReader(database_);
  }

  std::unique_ptr<ReportStore> store_;
  std::unique_ptr<ReportReader> reader_;
};

// The same rows on both backends: the expected pages are one table for either.
TEST_P(CommonTextsTest, GroupsTextsAcrossDaysAndWindowsVersions) {
  const std::string printing = "crashes when printing";
  const std::string slow = "\u043c\u0435\u0434\u043b\u0435\u043d\u043d\u043e";
  struct Case {
    const char* name;
    ReportFilter filter;
    std::string search;
    std::vector<Ranked> expected;
  };
  // The filter's values are product, first day, last day, OS and reason. A group shows its
  // spelling stored last, not that of its latest day: over all products Beta's of day 1 stands for
  // the printing group, though Alpha's reach day 2. Equal counts rank by the newest report, so
  // "crashes when saving" comes before the Cyrillic text in the period.
  const Case cases[] = {
      {"everything",
       {},
       "",
       {{printing, 5, 0, 2},
        {slow, 3, 1, 3},
        {"No me gusto.", 2, 0, 3},
        {"crashes when saving", 1, 1, 1}}},
      {"one product",
       {"Alpha", {}, {}, {}, {}},
       "",
       {{"Crashes when printing\u2026", 4, 0, 2},
        {slow, 3, 1, 3},
        {"No me gusto.", 2, 0, 3},
        {"crashes when saving", 1, 1, 1}}},
      {"a period",
       {"Alpha", Day0 + 1, Day0 + 2, {}, {}},
       "",
       {{"Crashes when printing\u2026", 3, 1, 2},
        {"crashes when saving", 1, 1, 1},
        {"\u041c\u0415\u0414\u041b\u0415\u041d\u041d\u041e", 1, 1, 1}}},
      {"a Windows version",
       {"Alpha", {}, {}, "Windows 98", {}},
       "",
       {{slow, 1, 3, 3}, {"No me gusto.", 1, 3, 3}, {"crashes  when printing", 1, 1, 1}}},
      {"a search", {"Alpha", {}, {}, {}, {}}, "GUSTO", {{"No me gusto.", 2, 0, 3}}},
      {"another reason", {"Alpha", {}, {}, {}, 0}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommonTextQuery query;
    query.search = c.search;
    const CommonTextPage page = reader_->CommonTexts(c.filter, query);
    EXPECT_EQ(RankedOf(page), c.expected);
    EXPECT_EQ(page.groups, static_cast<std::int64_t>(c.expected.size()));
    EXPECT_FALSE(page.next);
    EXPECT_FALSE(page.countedFromDay);
  }
}

TEST_P(CommonTextsTest, PagesFollowEachOtherWithoutGapsOrRepeats) {
  std::vector<IngestReport> more;
  // Texts sent 1, 2 or 3 times, so that ties of counts fall across pages.
  for (int i = 0; i < 17; ++i) {
    // Text i is sent i % 3 + 1 times: five texts three times, six twice and six once. With four to
    // a page, the first page ends inside the run of threes.
    for (int times = 0; times <= i % 3; ++times) {
      more.push_back(MakeReport("Gamma", "Other: text " + std::to_string(i), "Windows XP",
                                (Day0 + (i + times) % 4) * MsPerDay + 100 * i + times));
    }
  }
  store_->StoreBatch(more);
  CommonTextQuery query;
  query.limit = 4;
  std::vector<std::pair<std::int64_t, std::int64_t>> order;
  std::set<std::string> texts;
  // The 17 groups take five pages; the bound ends the loop if a cursor never runs out.
  for (int pages = 0; pages < 10; ++pages) {
    const CommonTextPage page = reader_->CommonTexts({"Gamma", {}, {}, {}, {}}, query);
    EXPECT_EQ(page.groups, 17);
    EXPECT_EQ(page.before, static_cast<std::int64_t>(order.size()));
    for (const CommonText& text : page.rows) {
      texts.insert(text.text);
      order.emplace_back(text.count, text.newestId);
    }
    if (!page.next) break;
    query.after = page.next;
  }
  EXPECT_EQ(order.size(), 17u);
  EXPECT_EQ(texts.size(), 17u);
  // Strictly falling pairs of count and newest id rule out repeats as well as a wrong order among
  // equal counts.
  for (std::size_t i = 1; i < order.size(); ++i) EXPECT_GT(order[i - 1], order[i]);
  EXPECT_EQ(order.front().first, 3);
  EXPECT_EQ(order.back().first, 1);
}

TEST_P(CommonTextsTest, FollowRetentionAndPurges) {
  store_->DeleteBefore(Day0 + 1);
  store_->PurgeProduct("Beta", std::nullopt);
  const CommonTextPage page = reader_->CommonTexts({}, {});
  // Without day 0 and Beta the printing group falls from 5 to 3 and shows Alpha's spelling. It now
  // ties with the Cyrillic group, which has the newer report and so goes first.
  EXPECT_EQ(RankedOf(page), (std::vector<Ranked>{
                                {"\u043c\u0435\u0434\u043b\u0435\u043d\u043d\u043e", 3, 1, 3},
                                {"Crashes when printing\u2026", 3, 1, 2},
                                {"crashes when saving", 1, 1, 1},
                                {"No me gusto.", 1, 3, 3},
                            }));
}

TEST_P(CommonTextsTest, APeriodOfMoreTextsThanTheBudgetIsCountedFromItsNewestWholeDays) {
  // Two days of 30,000 distinct texts each after the fixture's: the budget takes the newer day
  // whole and only part of the older, which is left out.
  constexpr int TextsADay = 30000;
  // Stops the build if a changed budget would hold both days or not even one, since the test would
  // then check another case.
  static_assert(2 * TextsADay > CommonTextRows && TextsADay < CommonTextRows);
  for (const std::int64_t day : {Day0 + 10, Day0 + 11}) {
    std::vector<IngestReport> flood;
    for (int i = 0; i < TextsADay; ++i) {
      flood.push_back(MakeReport("Alpha", "Other: made up " + std::to_string(i), "Windows XP",
                                 day * MsPerDay + i));
    }
    store_->StoreBatch(flood);
  }
  const CommonTextPage page = reader_->CommonTexts({"Alpha", {}, {}, {}, {}}, {});
  EXPECT_EQ(page.countedFromDay, Day0 + 11);
  EXPECT_FALSE(page.partDay);
  EXPECT_EQ(page.groups, TextsADay);
  // The query sets no limit, so the page has the default 20 rows, while groups counts them all.
  ASSERT_EQ(page.rows.size(), 20u);
  EXPECT_EQ(page.rows[0].firstDay, Day0 + 11);
  // A period that the budget holds is counted whole.
  const CommonTextPage older = reader_->CommonTexts({"Alpha", {}, Day0 + 10, {}, {}}, {});
  EXPECT_FALSE(older.countedFromDay);
  // The four more are the fixture's groups of Alpha.
  EXPECT_EQ(older.groups, TextsADay + 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, CommonTextsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           // Names each run after its backend instead of a number.
                           return row.param;
                         });

}  // namespace
}  // namespace stats
