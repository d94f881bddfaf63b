#include <gtest/gtest.h>

#include "ShareRise.h"

namespace stats {
namespace {

// Counts and what may be said about them. The p-values beside the rows are the one-sided normal
// tail of the pooled z, worked out apart from this code.
TEST(ShareRiseTest, ClaimsARiseOnlyWhenTheCountsAllowIt) {
  struct Row {
    const char* name;
    ShareCounts counts;
    bool enough;
    bool rose;
  };
  const Row rows[] = {
      // 10 % before; 18 of 100 gives p = 0.0127, 19 of 100 p = 0.0063: the boundary.
      {"just above p = 0.01", {18, 100, 40, 400}, true, false},
      {"just below p = 0.01", {19, 100, 40, 400}, true, true},
      {"a clear rise", {212, 684, 400, 2222}, true, true},
      {"equal shares", {30, 100, 120, 400}, true, false},
      {"a fall is never a rise", {10, 100, 200, 400}, true, false},
      {"every report the reason in both", {50, 50, 60, 60}, true, false},
      {"from nothing to many", {25, 100, 0, 400}, true, true},
      // Small numbers: nothing may be claimed, however large the jump looks.
      {"9 reports of the reason", {9, 30, 1, 300}, false, false},
      {"29 reports in the recent window", {20, 29, 10, 300}, false, false},
      {"29 reports in the window before", {20, 100, 1, 29}, false, false},
      {"no reports at all", {0, 0, 0, 0}, false, false},
      // At the minimum counts a rise must still pass the test: 10 of 30 against 3 of 30 is
      // p = 0.014.
      {"at the minimums, not significant", {10, 30, 3, 30}, true, false},
      {"at the minimums, significant", {12, 30, 2, 30}, true, true},
      {"more of the reason than reports", {40, 30, 1, 100}, false, false},
      {"negative counts", {-1, 30, 1, 100}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ShareTest test = TestShareRise(row.counts);
    EXPECT_EQ(test.enough, row.enough);
    EXPECT_EQ(test.rose, row.rose) << "p = " << test.pValue << ", z = " << test.z;
  }
}

TEST(ShareRiseTest, GivesTheSharesAndTheZOfTheTest) {
  const ShareTest test = TestShareRise({19, 100, 40, 400});
  EXPECT_DOUBLE_EQ(test.recentShare, 0.19);
  EXPECT_DOUBLE_EQ(test.beforeShare, 0.10);
  EXPECT_NEAR(test.z, 2.4952, 1e-4);
  EXPECT_NEAR(test.pValue, 0.006294, 1e-6);
}

}  // namespace
}  // namespace stats
