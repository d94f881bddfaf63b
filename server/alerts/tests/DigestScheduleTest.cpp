/*
 * Checks the digest's calendar arithmetic with fixed dates and no clock. `At` turns a date and a
 * time into UTC milliseconds, which the tests pass to `LatestDigestMoment` and `WeekBefore`, with
 * and without an offset.
 */
#include <gtest/gtest.h>

#include "DigestSchedule.h"
#include "UtcDay.h"

namespace stats {
namespace {

constexpr std::int64_t HourMs = 3600 * 1000;
constexpr std::int64_t DayMs = 24 * HourMs;

// The date has to parse, as the result is dereferenced unchecked.
std::int64_t At(const char* date, int hour, int minute = 0) {
  return *ParseUtcDay(date) * DayMs + hour * HourMs + minute * 60000;
}

TEST(DigestScheduleTest, NamesTheWeekdays) {
  EXPECT_EQ(ParseWeekday("mon"), 0);
  EXPECT_EQ(ParseWeekday("SUN"), 6);
  EXPECT_EQ(ParseWeekday("Thu"), 3);
  EXPECT_EQ(ParseWeekday("monday"), std::nullopt);
  EXPECT_EQ(ParseWeekday(""), std::nullopt);
  EXPECT_EQ(WeekdayOf(0), 3);                           // 1970-01-01, a Thursday
  EXPECT_EQ(WeekdayOf(*ParseUtcDay("2026-12-28")), 0);  // a Monday
  // A day before 1970 is negative, where a plain % could give a negative weekday: (-1 + 3) % 7 is
  // 2, but -5 + 3 would stay below zero.
  EXPECT_EQ(WeekdayOf(-1), 2);                          // 1969-12-31, a Wednesday
}

// Mondays at 08:00 UTC; 2026-12-28 is a Monday.
TEST(DigestScheduleTest, TheLatestMomentAndTheWeekItCovers) {
  struct Row {
    const char* name;
    std::int64_t now;
    std::int64_t moment;
  };
  const Row rows[] = {
      {"the moment itself", At("2026-12-28", 8), At("2026-12-28", 8)},
      {"a minute before it: the week before's", At("2026-12-28", 7, 59), At("2026-12-21", 8)},
      {"later that day", At("2026-12-28", 23, 59), At("2026-12-28", 8)},
      {"on the Sunday after", At("2027-01-03", 12), At("2026-12-28", 8)},
      {"across a year", At("2027-01-04", 9), At("2027-01-04", 8)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LatestDigestMoment(row.now, 0, 8), row.moment);
  }
  const DigestWeek week = WeekBefore(At("2026-12-28", 8));
  EXPECT_EQ(FormatUtcDay(week.firstDay), "2026-12-21");
  // The week ends on the day before the moment, so the half-finished Monday is left out.
  EXPECT_EQ(FormatUtcDay(week.lastDay), "2026-12-27");
}

// The seam for the maker's zone: at UTC+2, Monday 08:00 is 06:00 UTC, and the week is the
// maker's.
TEST(DigestScheduleTest, AnOffsetMovesTheMomentToTheMakersClock) {
  const std::int64_t offset = 2 * HourMs;
  EXPECT_EQ(LatestDigestMoment(At("2026-12-28", 6), 0, 8, offset), At("2026-12-28", 6));
  EXPECT_EQ(LatestDigestMoment(At("2026-12-28", 5, 59), 0, 8, offset), At("2026-12-21", 6));
  // Sunday 23:00 UTC is Monday 01:00 at UTC+2, so Sunday the 27th is already complete; counted in
  // UTC, the week would end on the 26th.
  EXPECT_EQ(FormatUtcDay(WeekBefore(At("2026-12-27", 23), offset).lastDay), "2026-12-27");
}

}  // namespace
}  // namespace stats
