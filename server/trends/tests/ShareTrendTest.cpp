/*
 * Checks the figures behind the cards and the chart of shares. The first two tests ask when a
 * change of a share or of a count may be claimed, and require a claimed rise to agree with
 * TestShareRise. The other two follow a period through ShareRuns and ShiftRuns, and counts through
 * SplitAnswers into TopReasons. Each test runs a table of rows, with SCOPED_TRACE naming the row
 * that fails.
 */
#include <gtest/gtest.h>

#include "ShareRise.h"
#include "ShareTrend.h"

namespace stats {
namespace {

// Gives the direction as text, so that a failed EXPECT_STREQ prints words instead of the bytes of
// an enum value.
const char* DirectionName(ChangeDirection direction) {
  switch (direction) {
    case ChangeDirection::Rose:
      return "rose";
    case ChangeDirection::Fell:
      return "fell";
    case ChangeDirection::None:
      break;
  }
  return "none";
}

// The cards' test of a share both ways. The p-values beside the rows are the one-sided normal
// tail of the pooled z, worked out apart from this code.
TEST(ShareChangeTest, ClaimsARiseOrAFallOnlyWhenTheCountsAllowIt) {
  struct Row {
    const char* name;
    // The four numbers are the reason's reports and all reports in the recent window, then the
    // same two for the window before. {19, 100, 40, 400} is therefore 19 % after 10 %.
    ShareCounts counts;
    bool enough;
    ChangeDirection direction;
  };
  const Row rows[] = {
      {"a rise at p = 0.0063, as TestShareRise claims it",
       {19, 100, 40, 400},
       true,
       ChangeDirection::Rose},
      {"a rise at p = 0.0127 is none", {18, 100, 40, 400}, true, ChangeDirection::None},
      {"the same counts mirrored: a fall at p = 0.0063",
       {40, 400, 19, 100},
       true,
       ChangeDirection::Fell},
      {"mirrored, p = 0.0127: nothing", {40, 400, 18, 100}, true, ChangeDirection::None},
      {"a fall to nothing from 12 of 30 (z = -6.6)", {0, 100, 12, 30}, true, ChangeDirection::Fell},
      {"a fall to nothing from 9: too few to say", {0, 100, 9, 100}, false, ChangeDirection::None},
      {"a rise to 9 from nothing: too few to say", {9, 100, 0, 100}, false, ChangeDirection::None},
      {"equal shares", {30, 100, 120, 400}, true, ChangeDirection::None},
      {"29 reports in the window before", {20, 100, 1, 29}, false, ChangeDirection::None},
      {"every report the reason in both", {50, 50, 60, 60}, true, ChangeDirection::None},
      {"more of the reason than reports", {40, 30, 1, 100}, false, ChangeDirection::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ShareChange change = TestShareChange(row.counts);
    EXPECT_EQ(change.enough, row.enough);
    EXPECT_STREQ(DirectionName(change.direction), DirectionName(row.direction))
        << "p = " << change.pValue << ", z = " << change.z;
    // A rise the cards claim is one the findings claim over the same windows.
    EXPECT_EQ(change.direction == ChangeDirection::Rose, TestShareRise(row.counts).rose);
  }
  // Swapping the windows turns only the sign of z. The p-value stays that of the mirrored rise,
  // because it is the tail on the side of the change.
  const ShareChange fall = TestShareChange({40, 400, 19, 100});
  EXPECT_NEAR(fall.z, -2.4952, 1e-4);
  EXPECT_NEAR(fall.pValue, 0.006294, 1e-6);
}

TEST(ShareChangeTest, ClaimsACountChangeOnlyBeyondChance) {
  struct Row {
    const char* name;
    std::int64_t recent, before;
    bool enough;
    ChangeDirection direction;
    // The expected z is the difference over the square root of the sum: (63 - 37) / sqrt(100) =
    // 2.6, and (0 - 30) / sqrt(30) = -5.4772. With too few reports it must be 0, although 20
    // against 9 would give about 2.04.
    double z;
  };
  const Row rows[] = {
      {"60 against 40: z = 2.0, p = 0.023", 60, 40, true, ChangeDirection::None, 2.0},
      {"63 against 37: z = 2.6, p = 0.0047", 63, 37, true, ChangeDirection::Rose, 2.6},
      {"37 against 63", 37, 63, true, ChangeDirection::Fell, -2.6},
      {"nothing after 30", 0, 30, true, ChangeDirection::Fell, -5.4772},
      {"29 reports in both", 20, 9, false, ChangeDirection::None, 0},
      {"unchanged", 1000, 1000, true, ChangeDirection::None, 0},
      {"a negative count", -1, 100, false, ChangeDirection::None, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CountChange change = TestCountChange(row.recent, row.before);
    EXPECT_EQ(change.enough, row.enough);
    EXPECT_STREQ(DirectionName(change.direction), DirectionName(row.direction));
    EXPECT_NEAR(change.z, row.z, 1e-4);
    // For a negative count the table requires that nothing is claimed and leaves the difference
    // open.
    if (row.recent >= 0) {
      EXPECT_EQ(change.difference, row.recent - row.before);
    }
  }
}

TEST(ShareTrendTest, CutsAPeriodIntoDaysOrWeeksCountedBackFromItsEnd) {
  struct Row {
    const char* name;
    std::int64_t first, last;
    std::size_t runs;
    DayRun oldest, newest;
  };
  // For days 1 to 32 the span rounds up to 5 weeks, which fit as single weeks. Counting back from
  // 32 gives 26-32, 19-25, 12-18 and 5-11, and days 1-4 are left for the oldest run.
  const Row rows[] = {
      {"one day", 10, 10, 1, {10, 10}, {10, 10}},
      {"31 days, day by day", 1, 31, 31, {1, 1}, {31, 31}},
      {"32 days: weeks, the oldest of 4 days", 1, 32, 5, {1, 4}, {26, 32}},
      {"35 days: five whole weeks", 1, 35, 5, {1, 7}, {29, 35}},
      {"a year of 365 days: 52 weeks and one day", 0, 364, 53, {0, 0}, {358, 364}},
      {"ten years: runs of 9 weeks, the oldest of 60 days", 0, 3650, 58, {0, 59}, {3588, 3650}},
      {"an end before the start", 5, 4, 0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<DayRun> runs = ShareRuns(row.first, row.last);
    ASSERT_EQ(runs.size(), row.runs);
    // The period that ends before it starts gives no runs, and front() and back() must not be
    // called on an empty vector.
    if (runs.empty()) continue;
    EXPECT_EQ(runs.front(), row.oldest);
    EXPECT_EQ(runs.back(), row.newest);
    EXPECT_LE(static_cast<std::int64_t>(runs.size()), MostShareRuns);
    // The runs cover the period without gaps or overlaps.
    for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].first, runs[i - 1].last + 1);
  }
  // Moving 32 days back by 32 puts the newest run's end on day 0, right before the period's first
  // day, and makes the other day numbers negative.
  const std::vector<DayRun> before = ShiftRuns(ShareRuns(1, 32), 32);
  EXPECT_EQ(before.front(), (DayRun{-31, -28}));
  EXPECT_EQ(before.back(), (DayRun{-6, 0}));
}

TEST(ShareTrendTest, KeepsReportsWithoutAnAnswerApartFromTheReasons) {
  struct Row {
    const char* name;
    ReasonCounts counts;
    // In the first row 30 - 12 = 18 reports of Other typed a text. That makes 10 + 18 = 28
    // answers, and with 12 silent and 2 unknown reports 42 in all.
    std::int64_t reports, answers, noAnswer, answeredOther;
  };
  const Row rows[] = {
      {"a third of Other typed nothing", {{10, 0, 0, 0, 0, 0, 30}, 2, 12}, 42, 28, 12, 18},
      {"nobody answered", {{0, 0, 0, 0, 0, 0, 5}, 0, 5}, 5, 0, 5, 0},
      {"everyone typed", {{1, 2, 3, 4, 5, 6, 7}, 0, 0}, 28, 28, 0, 7},
      {"more without an answer than Other: Other stays at 0",
       {{4, 0, 0, 0, 0, 0, 5}, 0, 9},
       9,
       4,
       5,
       0},
      {"negative counts count as none", {{-3, 0, 0, 0, 0, 0, 2}, -1, -1}, 2, 2, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AnswerSplit split = SplitAnswers(row.counts);
    EXPECT_EQ(split.reports, row.reports);
    EXPECT_EQ(split.answers, row.answers);
    EXPECT_EQ(split.noAnswer, row.noAnswer);
    EXPECT_EQ(split.answered[static_cast<std::size_t>(Reason::Other)], row.answeredOther);
  }
  ReasonCounts counts;
  counts.reasons = {5, 9, 0, 9, 1, 0, 20};
  counts.noAnswer = 15;
  // Other has 5 answers, as Unstable: the lower reason number first.
  EXPECT_EQ(TopReasons(SplitAnswers(counts), 3), (std::vector<int>{1, 3, 0}));
  // Asking for more than there are gives the five reasons with answers; reasons 2 and 5 have none
  // and stay out.
  EXPECT_EQ(TopReasons(SplitAnswers(counts), 10), (std::vector<int>{1, 3, 0, 6, 4}));
}

}  // namespace
}  // namespace stats
