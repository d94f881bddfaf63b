/*
 * Follows the time zone from the query's tz, through the view and its links, to the sentence on
 * the page that says how days are counted. ZoneRefusal is asked first; a query it accepts is then
 * resolved by ZoneOfQuery, with a fallback for queries that name no zone.
 */
#include <gtest/gtest.h>

#include <string>

#include "DashboardView.h"
#include "UtcDay.h"
#include "ViewZone.h"

namespace stats {
namespace {

// An empty tz counts as none, and the slash may be encoded or not. Names must match exactly,
// including upper and lower case.
TEST(ViewZoneTest, TheQuerysTzNamesTheZoneOrIsRefused) {
  const auto fallback = TimeZone::Open("Europe/Berlin");
  ASSERT_TRUE(fallback);
  const struct {
    const char* query;
    const char* zone;  // nullptr: refused
  } rows[] = {
      {"", "Europe/Berlin"},
      {"product=A", "Europe/Berlin"},
      {"tz=", "Europe/Berlin"},
      {"tz=America%2FLos_Angeles", "America/Los_Angeles"},
      {"tz=Asia/Kolkata&period=7", "Asia/Kolkata"},
      {"tz=UTC", "UTC"},
      {"tz=Nowhere%2FLand", nullptr},
      {"tz=GMT%2B5", nullptr},
      {"tz=europe%2Fberlin", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    const auto refusal = ZoneRefusal(row.query);
    EXPECT_EQ(refusal.has_value(), row.zone == nullptr);
    if (refusal) {
      EXPECT_NE(refusal->find("Unknown time zone"), std::string::npos) << *refusal;
      continue;
    }
    EXPECT_EQ(ZoneOfQuery(row.query, fallback)->Name(), row.zone);
  }
}

// Links write the slash encoded, and leave tz out if the query had none.
TEST(ViewZoneTest, TheLinksKeepTheZoneOfTheQuery) {
  const DashboardView view = ParseDashboardView("tz=Asia%2FKathmandu&period=7", 20000);
  EXPECT_EQ(view.timeZone, "Asia/Kathmandu");
  EXPECT_NE(FilterQuery(view).find("tz=Asia%2FKathmandu"), std::string::npos) << FilterQuery(view);
  EXPECT_EQ(FilterQuery(ParseDashboardView("period=7", 20000)).find("tz="), std::string::npos);
}

TEST(ViewZoneTest, ThePageSaysWhichZoneItsDaysAreIn) {
  // Two dates, because the offset shown is that of the given day: Los Angeles is at -08:00 in
  // winter and -07:00 in summer.
  const std::int64_t winter = *ParseUtcDay("2026-01-15"), summer = *ParseUtcDay("2026-07-15");
  const struct {
    const char* zone;  // nullptr: no zone
    std::int64_t today;
    const char* says;
    // True for zones that are not whole hours from UTC. Midnight in Kolkata is 18:30 UTC, so the
    // UTC hour from 18:00 begins at 23:30 local time and counts as a whole with the next day.
    bool partHour;
  } rows[] = {
      {nullptr, winter, "Days are UTC. Today is 2026-01-15.", false},
      {"UTC", winter, "Days are UTC. Today is 2026-01-15.", false},
      {"America/Los_Angeles", winter, "Days are in America/Los_Angeles (UTC-08:00 today)", false},
      {"America/Los_Angeles", summer, "Days are in America/Los_Angeles (UTC-07:00 today)", false},
      {"Asia/Kolkata", winter, "the last 30 minutes before midnight count with the next day", true},
      {"Asia/Kathmandu", winter, "the last 15 minutes before midnight count with the next day",
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.zone ? row.zone : "no zone");
    ReportFilter filter;
    if (row.zone) filter.zone = TimeZone::Open(row.zone);
    const std::string note = ZoneNote(filter, row.today);
    EXPECT_NE(note.find(row.says), std::string::npos) << note;
    EXPECT_EQ(note.find("UTC hour") != std::string::npos, row.partHour) << note;
  }
}

}  // namespace
}  // namespace stats
