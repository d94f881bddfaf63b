/*
 * Pins down the pauses between attempts to reconnect: a ceiling that doubles with the failures,
 * and a pause between half of it and the whole, placed by a number the caller passes, which keeps
 * chance out of the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "ReconnectPause.h"

namespace stats {
namespace {

using std::chrono::milliseconds;

TEST(ReconnectPause, DoublesFromTheFirstPauseUpToTheCeilingWithEqualJitter) {
  struct Row {
    std::uint32_t failures;
    double unit;
    milliseconds ceiling;
    milliseconds pause;
  };
  // The ceiling is 25 ms doubled failures - 1 times, at most 2000: 7 failures give 1600, 8 would
  // give 3200. Fractions are dropped (12.5 becomes 12), and a unit outside 0 to 1 is clamped.
  const Row rows[] = {
      {1, 0.0, milliseconds(25), milliseconds(12)},
      {1, 0.999, milliseconds(25), milliseconds(24)},
      {2, 0.5, milliseconds(50), milliseconds(37)},
      {3, 0.0, milliseconds(100), milliseconds(50)},
      {4, 1.0, milliseconds(200), milliseconds(200)},
      {7, 0.0, milliseconds(1600), milliseconds(800)},
      {8, 0.0, milliseconds(2000), milliseconds(1000)},
      {8, 0.5, milliseconds(2000), milliseconds(1500)},
      {1000, 0.25, milliseconds(2000), milliseconds(1250)},
      {4000000000u, 0.999, milliseconds(2000), milliseconds(1999)},
      {3, -1.0, milliseconds(100), milliseconds(50)},
      {3, 7.0, milliseconds(100), milliseconds(100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("after " + std::to_string(row.failures) + " failures, unit " +
                 std::to_string(row.unit));
    EXPECT_EQ(ReconnectPauseCeiling(row.failures), row.ceiling);
    EXPECT_EQ(ReconnectPause(row.failures, row.unit), row.pause);
  }
}

TEST(ReconnectPause, AnOutageOfSecondsTakesAHandfulOfAttempts) {
  // The attempts made in 3.6 s (a crash recovery) at the shortest pauses the jitter can give.
  milliseconds elapsed{0};
  std::uint32_t attempts = 0;
  while (elapsed < milliseconds(3600)) {
    ++attempts;
    elapsed += ReconnectPause(attempts, 0.0);
  }
  // 12 + 25 + 50 + 100 + 200 + 400 + 800 + 1000 + 1000 is 3587 ms, just short of 3600, so a tenth
  // attempt follows.
  EXPECT_EQ(attempts, 10u);
}

}  // namespace
}  // namespace stats
