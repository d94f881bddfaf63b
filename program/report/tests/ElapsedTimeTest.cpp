/*
 * Checks the millisecond arithmetic of ElapsedMs and RemainingMs on a 32-bit tick counter,
 * including intervals that cross its wrap to 0.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "ElapsedTime.h"

namespace {

TEST(ElapsedTime, UnsignedDifferencesAcrossTheWrap) {
  // 0xFFFFF830 lies 2000 ticks before the wrap, so a now of 0x3E7 (999) gives 2000 + 999 = 2999
  // elapsed and 1 left of 3000.
  const struct {
    std::uint32_t start, now, elapsed, remainingOf3000;
  } cases[] = {
      {1000, 1000, 0, 3000},
      {1000, 3999, 2999, 1},
      {1000, 4000, 3000, 0},
      {1000, 90000, 89000, 0},
      {0xFFFFFFFFu, 0, 1, 2999},
      {0xFFFFF830u, 0x00000000u, 2000, 1000},
      {0xFFFFF830u, 0x000003E7u, 2999, 1},
      {0xFFFFF830u, 0x000003E8u, 3000, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 3000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElapsedMs(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
    EXPECT_EQ(RemainingMs(c.start, c.now, 3000), c.remainingOf3000) << c.start << " -> " << c.now;
  }
}

}  // namespace
