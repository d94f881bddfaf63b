/*
 * Checks the conversion between day numbers, dates and millisecond times against known pairs, in
 * both directions for days.
 */
#include <gtest/gtest.h>

#include "UtcDate.h"

namespace stats {
namespace {

// Includes the leap day of 2000, a century year that has one, and the last date with a four-digit
// year.
TEST(UtcDateTest, DaysAndDatesConvertBothWays) {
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
    EXPECT_EQ(ParseUtcDay(row.date), row.day);
  }
}

// Only ten ASCII characters naming a real day from 1970 on are read.
TEST(UtcDateTest, ParseRefusesWhatIsNoDate) {
  const char* rows[] = {"",           "2024-1-04",   "2024-10-4",  "2024/10/04",
                        "2023-02-29", "2024-04-31",  "2024-13-01", "2024-00-10",
                        "1969-12-31", "2024-10-04 ", "+024-10-04", "２０２４-10-04"};
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(ParseUtcDay(row).has_value());
  }
}

TEST(UtcDateTest, TimesAreUtcToTheMillisecond) {
  EXPECT_EQ(FormatUtcTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(FormatUtcTime(1728086399999), "2024-10-04T23:59:59.999Z");
  // Times before 1970 round down, so -1 falls in the day before.
  EXPECT_EQ(FormatUtcTime(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace stats
