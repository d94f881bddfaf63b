#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "MonthRanges.h"

namespace stats {
namespace {

// Day numbers of a few first days of months, from the calendar.
constexpr std::int64_t Jan2026 = 20454;
constexpr std::int64_t Feb2026 = 20485;
constexpr std::int64_t Mar2026 = 20513;
constexpr std::int64_t Dec2026 = 20788;
constexpr std::int64_t Jan2027 = 20819;
constexpr std::int64_t Feb2024 = 19754;  // a leap February
constexpr std::int64_t Mar2024 = 19783;

TEST(MonthStartTest, GivesTheFirstDayOfTheCalendarMonth) {
  struct Case {
    const char* name;
    std::int64_t day, start;
  } const cases[] = {
      {"the epoch", 0, 0},
      {"last day of January 1970", 30, 0},
      {"first of February 1970", 31, 31},
      {"the day before the epoch", -1, -31},
      {"first day of a month", Feb2026, Feb2026},
      {"last day of a month", Mar2026 - 1, Feb2026},
      {"29 February of a leap year", Mar2024 - 1, Feb2024},
      {"1 March of a leap year", Mar2024, Mar2024},
      {"31 December", Jan2027 - 1, Dec2026},
      {"2000-02-29 (a leap century)", 11016, 10988},
      {"2100-03-01 (no leap century)", 47541, 47541},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MonthStart(c.day), c.start);
  }
}

TEST(SplitByMonthsTest, WholeMonthsFromTheMonthlyCountsAndTheDaysAroundThem) {
  using Days = std::vector<DayRange>;
  using Bound = std::optional<std::int64_t>;
  struct Case {
    const char* name;
    Bound since, until;
    Days days;
    bool hasMonths;
    Bound from, before;
  } const cases[] = {
      {"a calendar year", Jan2026, Jan2027 - 1, {}, true, Jan2026, Jan2027},
      {"a year cut inside months",
       Jan2026 + 9,
       Jan2027 - 6,
       {{Jan2026 + 9, Feb2026 - 1}, {Dec2026, Jan2027 - 6}},
       true,
       Feb2026,
       Dec2026},
      {"inside one month", Feb2026 + 3, Feb2026 + 10, {{Feb2026 + 3, Feb2026 + 10}}, false, {}, {}},
      {"one whole month", Feb2026, Mar2026 - 1, {}, true, Feb2026, Mar2026},
      {"across a month end, no whole month",
       Feb2026 - 3,
       Feb2026 + 3,
       {{Feb2026 - 3, Feb2026 + 3}},
       false,
       {},
       {}},
      {"one day", Feb2026, Feb2026, {{Feb2026, Feb2026}}, false, {}, {}},
      {"all time", {}, {}, {}, true, {}, {}},
      {"since a day inside a month",
       Feb2026 + 1,
       {},
       {{Feb2026 + 1, Mar2026 - 1}},
       true,
       Mar2026,
       {}},
      {"until a day inside a month", {}, Feb2026 + 1, {{Feb2026, Feb2026 + 1}}, true, {}, Feb2026},
      {"until a month's last day", {}, Mar2026 - 1, {}, true, {}, Mar2026},
      {"since after until", Mar2026, Feb2026, {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MonthSplit split = SplitByMonths(c.since, c.until);
    EXPECT_EQ(split.days, c.days);
    EXPECT_EQ(split.hasMonths, c.hasMonths);
    if (c.hasMonths) {
      EXPECT_EQ(split.monthsFrom, c.from);
      EXPECT_EQ(split.monthsBefore, c.before);
    }
  }
}

}  // namespace
}  // namespace stats
