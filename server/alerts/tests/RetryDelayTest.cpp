/*
 * Checks `RetryDelay` against a table of exact pauses; fixed jitter values make the results
 * repeatable.
 */
#include <gtest/gtest.h>

#include "RetryDelay.h"

namespace stats {
namespace {

TEST(RetryDelayTest, DoublesUpToTheLongestWithinTheUpperHalf) {
  using std::chrono::milliseconds;
  const RetryPolicy policy{milliseconds(1000), milliseconds(60000)};
  struct Row {
    int failures;
    double jitter;
    long long expected;
  };
  // Three failures at jitter 0.5 give 4000 * 0.75 = 3000; the seventh would reach 64000 and is cut
  // to 60000. Jitter outside 0 to 1 is clamped.
  const Row rows[] = {
      {1, 0.0, 500},   {1, 0.999, 999}, {2, 0.0, 1000},  {3, 0.5, 3000},
      {6, 1.0, 32000}, {7, 1.0, 60000}, {7, 0.0, 30000}, {1000, 0.5, 45000},
      {0, 1.0, 1000},  {1, -3.0, 500},  {1, 7.0, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("failures " + std::to_string(row.failures) + ", jitter " +
                 std::to_string(row.jitter));
    EXPECT_EQ(RetryDelay(row.failures, row.jitter, policy).count(), row.expected);
  }
}

}  // namespace
}  // namespace stats
