/*
 * Checks how SplitByMonths divides a period of days, with both ends included and either end
 * allowed to be open, into whole calendar months and the leftover days around them. One table
 * holds the cases, and a single loop compares the days and the month bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "MonthFirstDays.h"
#include "MonthRanges.h"

namespace stats {
namespace {

TEST(SplitByMonthsTest, WholeMonthsFromTheMonthlyCountsAndTheDaysAroundThem) {
  using Days = std::vector<DayRange>;
  using Bound = std::optional<std::int64_t>;
  struct Case {
    const char* name;
    Bound since, until;
    Days days;
    bool hasMonths;
    // The upper bound of the months is exclusive while until is inclusive: 10 January to 26
    // December 2026 gives from = Feb2026 and before = Dec2026, so February to November are the
    // whole months.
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
    // An empty bound means an open end when there are months, but {} also stands in the rows
    // without months, so the flag decides whether the bounds are compared.
    if (c.hasMonths) {
      EXPECT_EQ(split.monthsFrom, c.from);
      EXPECT_EQ(split.monthsBefore, c.before);
    }
  }
}

}  // namespace
}  // namespace stats
