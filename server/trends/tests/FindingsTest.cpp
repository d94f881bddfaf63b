/*
 * Checks the path from counts per reason to a reported rise. DaysEndingOn sets the two windows,
 * FindRises compares each reason's share between them, and FindingSentence words the result. The
 * tables use made-up counts, so neither a store nor a clock is involved.
 */
#include <gtest/gtest.h>

#include "Findings.h"

namespace stats {
namespace {

// The reason number the store gives a text that is none of the seven (UnknownReason).
constexpr int NoneOfTheSeven = -1;

TEST(FindingsTest, TheWindowsAreTheLastSevenDaysAndTheTwentyEightBefore) {
  // Both ends belong to a window: 19994 to 20000 is 7 days, and 19966 to 19993 is 28.
  const FindingPeriod period = DaysEndingOn(20000);
  EXPECT_EQ(period.recentLast, 20000);
  EXPECT_EQ(period.recentFirst, 19994);
  EXPECT_EQ(period.beforeLast, 19993);
  EXPECT_EQ(period.beforeFirst, 19966);
  EXPECT_EQ(PeriodPhrase(period), "in the last 7 days");
}

// A product's counts by reason, and the reasons found to have risen, in order.
TEST(FindingsTest, FindsTheReasonsWhoseShareRose) {
  struct Row {
    const char* name;
    // Each entry reads reason, recent reports, reports before. In the first row the recent counts
    // add up to 684 and the earlier ones to 2222, so reason 0 goes from 400 / 2222 = 18 % to 212 /
    // 684 = 31 %.
    std::vector<ReasonWindowCounts> counts;
    std::vector<int> rose;
  };
  const Row rows[] = {
      {"Unstable rose, the others fell with it",
       {{0, 212, 400}, {1, 200, 800}, {2, 150, 600}, {6, 122, 422}},
       {0}},
      {"nothing changed", {{0, 20, 80}, {1, 80, 320}}, {}},
      {"two rose; the stronger first", {{0, 40, 40}, {3, 30, 40}, {5, 30, 320}}, {0, 3}},
      {"small numbers say nothing", {{0, 9, 1}, {1, 21, 299}}, {}},
      {"a product too quiet before", {{0, 50, 5}, {1, 50, 20}}, {}},
      {"texts that are none of the seven count in the totals, never as a finding",
       {{NoneOfTheSeven, 60, 10}, {0, 40, 390}},
       {}},
      {"no counts", {}, {}},
  };
  const FindingPeriod period = DaysEndingOn(20000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Finding> found = FindRises("Velmora Studio", period, row.counts);
    std::vector<int> reasons;
    for (const Finding& finding : found) {
      reasons.push_back(finding.reason);
      EXPECT_EQ(finding.product, "Velmora Studio");
      EXPECT_EQ(finding.period.recentFirst, period.recentFirst);
    }
    // Comparing whole vectors checks the order too: 40 % against 10 % comes before 30 % against 10
    // %.
    EXPECT_EQ(reasons, row.rose);
  }
}

TEST(FindingsTest, SaysWhatRoseInOneSentence) {
  struct Row {
    const char* name;
    std::vector<ReasonWindowCounts> counts;
    const char* sentence;
  };
  const Row rows[] = {
      {"whole percent",
       {{0, 212, 400}, {1, 472, 1822}},
       "*Unstable* rose from 18 % to 31 % in the last 7 days (212 of 684 reports)"},
      {"shares that read alike in whole percent get a decimal",
       {{4, 1400, 4800}, {1, 98600, 395200}},
       "*Too expensive* rose from 1.2 % to 1.4 % in the last 7 days (1400 of 100000 reports)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Finding> found = FindRises("P", DaysEndingOn(20000), row.counts);
    // The assertion ends the test when nothing was found, before found[0] could read past the end.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(FindingSentence(found[0]), row.sentence);
  }
}

}  // namespace
}  // namespace stats
