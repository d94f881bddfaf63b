/*
 * Checks that ReasonRuns counts reports by reason, by unknown reason and by missing answer for
 * each run of days, on SQLite and on PostgreSQL. The first test stores a spread of made reports
 * and compares the reader with CountedByHand, which applies the same filter and the same runs to
 * the reports in memory. The second follows a few unanswered reports through DeleteBefore and
 * PurgeProduct, down to the rows left in the tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LocalDays.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "ShareTrend.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

constexpr std::int64_t D = 20100;  // 2025-01-12, a UTC day; its first hour is D * 24
constexpr std::int64_t Days = 60;

// Reports in many hours of 60 days, of two products, two Windows versions and every kind of
// reason: the six, "Other" with a text, "Other" with nothing typed, and a text that is none of
// the seven; two of five name a version of their product.
std::vector<IngestReport> SpreadReports() {
  // Taken in turn by i % 7, so the 700 reports hold 100 of each entry. The empty "Other: " stands
  // twice and makes 200 reports without an answer.
  const char* reasons[] = {"Unstable", "Too expensive",   "Other: ", "Other: too slow",
                           "Other: ",  "Upgrade version", "Made up"};
  std::vector<IngestReport> reports;
  for (int i = 0; i < 700; ++i) {
    // 37 and the 1440 hours of 60 days share no factor, so the 700 reports fall in 700 different
    // hours, scattered over the period.
    const std::int64_t hour = D * 24 + (i * 37) % (Days * 24);
    // Half an hour plus i milliseconds stays inside the chosen hour. Kolkata is at UTC+5:30, so a
    // report made in hour 18 UTC is just past midnight there and on the next local day.
    IngestReport report =
        MakeReport(i % 3 == 0 ? "Beta" : "Alpha", reasons[i % 7],
                   i % 2 ? "Windows XP" : "Windows 7", hour * MsPerHour + 1800000 + i);
    // i % 5 of 0 gives version 1.0, 1 gives 1.1, and 2 to 4 leave the report without a version.
    reports.push_back(i % 5 < 2 ? testing::WithVersion(report, i % 5 ? "1.1" : "1.0") : report);
  }
  return reports;
}

// The same counts taken from the reports themselves, one by one.
std::vector<ReasonCounts> CountedByHand(const std::vector<IngestReport>& reports,
                                        const ReportFilter& filter,
                                        const std::vector<DayRun>& runs) {
  // One entry for each run, also for a run without reports, so that index i means the same run
  // here and in the reader's answer.
  std::vector<ReasonCounts> counts(runs.size());
  for (const IngestReport& report : reports) {
    if (filter.product && report.product != *filter.product) continue;
    if (filter.os && report.os != *filter.os) continue;
    if (filter.version && report.version != *filter.version) continue;
    // A missing reason becomes UnknownReason before the filter is applied, so a filter can choose
    // those reports too.
    const int reason = report.reason ? static_cast<int>(*report.reason) : UnknownReason;
    if (filter.reason && reason != *filter.reason) continue;
    // The store counts hours: a report is on the local day of its UTC hour.
    const std::int64_t day = filter.zone
                                 ? LocalDayOfHour(*filter.zone, HourOfMs(report.receivedAtMs))
                                 : HourOfMs(report.receivedAtMs) / 24;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (day < runs[i].first || day > runs[i].last) continue;
      if (reason == UnknownReason) {
        ++counts[i].unknown;
      } else {
        ++counts[i].reasons[static_cast<std::size_t>(reason)];
      }
      // Counted on top of the reason: an unanswered report adds one to the Other count and one to
      // noAnswer. A typed text that is absent, rather than empty, does not count.
      if (report.reason == Reason::Other && report.typedText && report.typedText->empty()) {
        ++counts[i].noAnswer;
      }
    }
  }
  return counts;
}

class ReasonRunsTest : public testing::BackendTest {};

TEST_P(ReasonRunsTest, CountsEachRunByReasonAndWithoutAnAnswerAsTheReportsDo) {
  if (IsSkipped()) return;
  const std::vector<IngestReport> reports = SpreadReports();
  // The store is a temporary and is gone at the end of this statement; the reader opened next
  // works from what was written to the database.
  OpenReportStore(database_, backend_->Options())->StoreBatch(reports);
  const auto reader = OpenReportReader(database_);
  const struct {
    const char* name;
    const char* zone;  // "" for UTC
    std::optional<std::string> product, os;
    std::optional<int> reason;
    std::int64_t first, last;
    // Has a default so that rows can leave it out. nullopt filters nothing, while "" chooses the
    // reports that name no version.
    std::optional<std::string> version = std::nullopt;
  } rows[] = {
      {"one product by day", "", "Alpha", {}, {}, D + 3, D + 20},
      {"every product by week, the oldest week partial", "", {}, {}, {}, D + 1, D + 58},
      {"one Windows version", "", "Alpha", "Windows XP", {}, D, D + 40},
      {"Other chosen", "", {}, {}, 6, D, D + 59},
      {"another reason chosen: no report without an answer", "", "Beta", {}, 0, D, D + 59},
      {"Los Angeles by day: each day from 08:00 UTC",
       "America/Los_Angeles",
       "Alpha",
       {},
       {},
       D + 2,
       D + 25},
      {"Los Angeles by week, every product", "America/Los_Angeles", {}, {}, {}, D + 1, D + 57},
      {"Los Angeles by day across the change of the clocks on 2025-03-09 (day D + 56)",
       "America/Los_Angeles",
       "Alpha",
       {},
       {},
       D + 45,
       D + 59},
      {"Kolkata by week: each day from 18:00 UTC the evening before",
       "Asia/Kolkata",
       "Beta",
       "Windows 7",
       {},
       D + 1,
       D + 57},
      {"Kolkata, Other chosen", "Asia/Kolkata", {}, {}, 6, D + 1, D + 40},
      {"one product version", "", "Alpha", {}, {}, D, D + 50, "1.1"},
      {"the reports that name no version, in Los Angeles",
       "America/Los_Angeles",
       "Alpha",
       {},
       {},
       D + 1,
       D + 50,
       ""},
      {"a version of any product, by week", "", {}, {}, {}, D + 1, D + 57, "1.0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ReportFilter filter;
    filter.product = row.product;
    filter.os = row.os;
    filter.reason = row.reason;
    filter.version = row.version;
    if (row.zone[0] != '\0') filter.zone = TimeZone::Open(row.zone);
    // The reader and the hand count get the same runs, so this comparison does not check how
    // ShareRuns cuts the period.
    const std::vector<DayRun> runs = ShareRuns(row.first, row.last);
    const std::vector<ReasonCounts> read = reader->ReasonRuns(filter, runs);
    const std::vector<ReasonCounts> expected = CountedByHand(reports, filter, runs);
    ASSERT_EQ(read.size(), expected.size());
    std::int64_t noAnswer = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      EXPECT_EQ(read[i].reasons, expected[i].reasons);
      EXPECT_EQ(read[i].unknown, expected[i].unknown);
      EXPECT_EQ(read[i].noAnswer, expected[i].noAnswer);
      noAnswer += read[i].noAnswer;
    }
    // The table is not empty of what it is meant to show.
    if (!row.reason || *row.reason == 6) {
      // Rows that choose another reason are left out, since only Reason::Other can raise noAnswer
      // and their sums are zero.
      EXPECT_GT(noAnswer, 0);
    }
  }
}

TEST_P(ReasonRunsTest, ReportsWithoutAnAnswerGoWithTheirDaysOnRetentionAndPurges) {
  if (IsSkipped()) return;
  const auto store = OpenReportStore(database_, backend_->Options());
  // One unanswered report on each of the days D, D + 1 and D + 2. The typed one shares day D + 1
  // and must not raise its count.
  store->StoreBatch({MakeReport("Alpha", "Other: ", "Windows XP", D * MsPerDay),
                     MakeReport("Alpha", "Other: ", "Windows XP", (D + 1) * MsPerDay),
                     MakeReport("Alpha", "Other: typed", "Windows XP", (D + 1) * MsPerDay),
                     MakeReport("Beta", "Other: ", "Windows 7", (D + 2) * MsPerDay + 5)});
  const auto reader = OpenReportReader(database_);
  const std::vector<DayRun> runs = ShareRuns(D, D + 2);
  const auto noAnswer = [&](const std::optional<std::string>& product) {
    ReportFilter filter;
    filter.product = product;
    std::vector<std::int64_t> counts;
    for (const ReasonCounts& run : reader->ReasonRuns(filter, runs)) counts.push_back(run.noAnswer);
    return counts;
  };
  EXPECT_EQ(noAnswer(std::nullopt), (std::vector<std::int64_t>{1, 1, 1}));
  // The bound is exclusive: day D goes and day D + 1 stays.
  store->DeleteBefore(D + 1);
  EXPECT_EQ(noAnswer(std::nullopt), (std::vector<std::int64_t>{0, 1, 1}));
  // Here the given day is included: Beta's report of D + 2 goes.
  store->PurgeProduct("Beta", D + 2);
  EXPECT_EQ(noAnswer(std::nullopt), (std::vector<std::int64_t>{0, 1, 0}));
  EXPECT_EQ(backend_->Query("SELECT product, day, count FROM no_answer_days"),
            (std::vector<testing::Row>{{"Alpha", std::to_string(D + 1), "1"}}));
  // Hours are counted from the epoch, so the first hour of D + 1 is 20101 * 24 = 482424. The daily
  // and the hourly table have to lose the same reports.
  EXPECT_EQ(backend_->Query("SELECT product, hour, count FROM no_answer_hours"),
            (std::vector<testing::Row>{{"Alpha", std::to_string((D + 1) * 24), "1"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ReasonRunsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
