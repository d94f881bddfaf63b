#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FindingReading.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

constexpr std::int64_t Today = 20040;

// `count` reports of `product` and `reason`, one a day from `firstDay` on (wrapping within
// `days`), on two Windows versions, so that the counts are added up over days and versions.
void Add(std::vector<IngestReport>& reports, const std::string& product, const std::string& reason,
         int count, std::int64_t firstDay, int days) {
  for (int i = 0; i < count; ++i) {
    reports.push_back(MakeReport(product, reason, i % 2 ? "Windows XP" : "Windows 98",
                                 (firstDay + i % days) * MsPerDay + 1000 * i));
  }
}

class FindingReadingTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    const FindingPeriod period = DaysEndingOn(Today);
    std::vector<IngestReport> reports;
    // Rising: Unstable from 10 % of 40 reports before to 50 % of 40 in the last 7 days.
    Add(reports, "Rising", "Unstable", 4, period.beforeFirst, 28);
    Add(reports, "Rising", "Too expensive", 36, period.beforeFirst, 28);
    Add(reports, "Rising", "Unstable", 20, period.recentFirst, 7);
    Add(reports, "Rising", "Too expensive", 20, period.recentFirst, 7);
    // No answer ("Other" with nothing typed) in both windows: not in any share or total. An
    // "Other" with a text is an answer like the named reasons.
    Add(reports, "Rising", "Other: ", 30, period.beforeFirst, 35);
    Add(reports, "Rising", "Other: slow", 2, period.beforeFirst, 28);
    // Outside both windows: the day before the first and the day after today.
    Add(reports, "Rising", "Unstable", 10, period.beforeFirst - 1, 1);
    Add(reports, "Rising", "Unstable", 10, Today + 1, 1);
    // Quiet: the same jump in far too few reports.
    Add(reports, "Quiet", "Unstable", 1, period.beforeFirst, 28);
    Add(reports, "Quiet", "Too expensive", 9, period.beforeFirst, 28);
    Add(reports, "Quiet", "Unstable", 5, period.recentFirst, 7);
    Add(reports, "Quiet", "Too expensive", 5, period.recentFirst, 7);
    OpenReportStore(database_, backend_->Options())->StoreBatch(reports);
    reader_ = OpenReportReader(database_);
  }

  std::unique_ptr<ReportReader> reader_;
};

TEST_P(FindingReadingTest, CountsEachReasonInBothWindowsFromTheDailyCounts) {
  const std::vector<ReasonWindowCounts> counts =
      reader_->ReasonWindows("Rising", DaysEndingOn(Today));
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].reason, 0);
  EXPECT_EQ(counts[0].recent, 20);
  EXPECT_EQ(counts[0].before, 4);
  EXPECT_EQ(counts[1].reason, 4);
  EXPECT_EQ(counts[1].recent, 20);
  EXPECT_EQ(counts[1].before, 36);
  EXPECT_EQ(counts[2].reason, 6);
  EXPECT_EQ(counts[2].recent, 0);
  EXPECT_EQ(counts[2].before, 2);
  EXPECT_TRUE(reader_->ReasonWindows("Nobody", DaysEndingOn(Today)).empty());
}

TEST_P(FindingReadingTest, FindsTheRiseOfTheBusyProductOnly) {
  const std::vector<Finding> all = ReadFindings(*reader_, DaysEndingOn(Today), std::nullopt);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].product, "Rising");
  EXPECT_EQ(FindingSentence(all[0]),
            "*Unstable* rose from 10 % to 50 % in the last 7 days (20 of 40 reports)");
  EXPECT_TRUE(ReadFindings(*reader_, DaysEndingOn(Today), std::string("Quiet")).empty());
  // A week later the last 7 days hold too few reports to claim anything.
  EXPECT_TRUE(ReadFindings(*reader_, DaysEndingOn(Today + 7), std::nullopt).empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, FindingReadingTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
