/*
 * Pins the day arithmetic to fixed tables: milliseconds to day number, day number to month start,
 * day to text and back, and milliseconds to a UTC timestamp. Days count from 1970-01-01 as day 0,
 * and dates before it are negative. Each table row is traced by its name or text, so a failure
 * says which row broke. The rows sit on edges (midnight, month ends, leap years, the epoch), where
 * truncation or a wrong leap rule would show.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "MonthFirstDays.h"
#include "UtcDay.h"

namespace stats {
namespace {

// Negative times need floor division: -1 / 86400000 truncates to 0 in C++, yet the answer is day
// -1, and -86400001 must give -2. On the positive side, 1728086399999 is one millisecond short of
// 20001 * 86400000, so it still belongs to day 20000.
TEST(UtcDayTest, DayOfMsFloorsToTheDayThatBeganBefore) {
  const struct {
    const char* name;
    std::int64_t unixMs, day;
  } rows[] = {
      {"the epoch", 0, 0},
      {"the epoch's last millisecond", 86399999, 0},
      {"the next day", 86400000, 1},
      {"a millisecond before the epoch", -1, -1},
      {"the day before the epoch, its first millisecond", -86400000, -1},
      {"two days before the epoch, its last millisecond", -86400001, -2},
      {"2024-10-04 23:59:59.999", 1728086399999, 20000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DayOfMs(row.unixMs), row.day);
  }
}

// Day -1 is 1969-12-31, whose month began at day -31. Were 2100 taken for a leap year, day 47541
// would be 29 February and the result 47513 instead of 47541.
TEST(UtcDayTest, MonthStartGivesTheFirstDayOfTheCalendarMonth) {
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

TEST(UtcDayTest, DaysAndDatesConvertBothWays) {
  const struct {
    std::int64_t day;
    const char* date;
  } rows[] = {
      {0, "1970-01-01"},     {59, "1970-03-01"},    {11016, "2000-02-29"},   {11017, "2000-03-01"},
      {19782, "2024-02-29"}, {20000, "2024-10-04"}, {2932896, "9999-12-31"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.date);
    EXPECT_EQ(FormatUtcDay(row.day), row.date);
    // An empty optional is unequal to any day, so a refused date fails here without being
    // dereferenced.
    EXPECT_EQ(ParseUtcDay(row.date), row.day);
  }
}

TEST(UtcDayTest, ParseRefusesWhatIsNoDate) {
  // Besides impossible dates, these cover forms a lenient number parser might take: missing zeros,
  // a leading plus sign, a trailing blank and full-width digits. 1969-12-31 is a real date, but
  // parsing refuses days before the epoch even though FormatUtcTime prints them.
  const char* rows[] = {"",           "2024-1-04",   "2024-10-4",  "2024/10/04",
                        "2023-02-29", "2024-04-31",  "2024-13-01", "2024-00-10",
                        "1969-12-31", "2024-10-04 ", "+024-10-04", "２０２４-10-04"};
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(ParseUtcDay(row).has_value());
  }
}

TEST(UtcDayTest, TimesAreUtcToTheMillisecond) {
  EXPECT_EQ(FormatUtcTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(FormatUtcTime(1728086399999), "2024-10-04T23:59:59.999Z");
  EXPECT_EQ(FormatUtcTime(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace stats
