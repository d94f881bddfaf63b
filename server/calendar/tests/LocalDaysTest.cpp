#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LocalDays.h"
#include "UtcDay.h"

namespace stats {
namespace {

// A UTC time written as the page would read it: "YYYY-MM-DD" and the hour and minute.
std::int64_t UtcMs(const char* date, int hour, int minute = 0) {
  return *ParseUtcDay(date) * 86400000 + hour * MsPerHour + minute * 60000;
}

std::shared_ptr<const TimeZone> Zone(const char* name) {
  auto zone = TimeZone::Open(name);
  if (!zone) ADD_FAILURE() << "ICU does not know " << name;
  return zone;
}

TEST(LocalDaysTest, EachLocalDayStartsAtItsMidnightInUtcAndHasItsHours) {
  // Each row: a zone, a local date, when its midnight is in UTC, the offset then, and the
  // hours the day has as the store counts it (taken at hour boundaries).
  const struct {
    const char* zone;
    const char* day;
    const char* startDate;
    int startHour, startMinute;
    const char* offset;
    std::int64_t hours;
  } rows[] = {
      {"UTC", "2026-03-08", "2026-03-08", 0, 0, "+00:00", 24},
      {"America/Los_Angeles", "2026-03-08", "2026-03-08", 8, 0, "-08:00", 23},  // clocks forward
      {"America/Los_Angeles", "2026-03-09", "2026-03-09", 7, 0, "-07:00", 24},
      {"America/Los_Angeles", "2026-06-01", "2026-06-01", 7, 0, "-07:00", 24},
      {"America/Los_Angeles", "2026-11-01", "2026-11-01", 7, 0, "-07:00", 25},  // clocks back
      {"America/Los_Angeles", "2026-11-02", "2026-11-02", 8, 0, "-08:00", 24},
      {"Europe/Berlin", "2026-03-29", "2026-03-28", 23, 0, "+01:00", 23},
      {"Europe/Berlin", "2026-03-30", "2026-03-29", 22, 0, "+02:00", 24},
      {"Europe/Berlin", "2026-10-25", "2026-10-24", 22, 0, "+02:00", 25},
      {"Europe/Berlin", "2026-10-26", "2026-10-25", 23, 0, "+01:00", 24},
      {"Asia/Kolkata", "2026-01-01", "2025-12-31", 18, 30, "+05:30", 24},
      {"Asia/Kathmandu", "2026-01-01", "2025-12-31", 18, 15, "+05:45", 24},
      // Half an hour of daylight saving: the day of the change has 24.5 or 23.5 hours, which
      // the hours of the store count as 24.
      {"Australia/Lord_Howe", "2026-04-05", "2026-04-04", 13, 0, "+11:00", 24},
      {"Australia/Lord_Howe", "2026-10-04", "2026-10-03", 13, 30, "+10:30", 24},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + row.day);
    const auto zone = Zone(row.zone);
    ASSERT_TRUE(zone);
    const std::int64_t day = *ParseUtcDay(row.day);
    const std::int64_t start = UtcMs(row.startDate, row.startHour, row.startMinute);
    EXPECT_EQ(LocalDayStartMs(*zone, day), start);
    EXPECT_EQ(FormatOffset(*zone, start), row.offset);
    EXPECT_EQ(LocalDayOfMs(*zone, start), day);
    EXPECT_EQ(LocalDayOfMs(*zone, start - 1), day - 1);
    EXPECT_EQ(LocalDayStartHour(*zone, day), HourOfMs(start));
    EXPECT_EQ(LocalDayHours(*zone, day), row.hours);
    EXPECT_EQ(OffsetIsPartHour(*zone, start), row.startMinute != 0);
    // Every hour of the day is counted on it, the hours around it on the days around it.
    const std::int64_t first = LocalDayStartHour(*zone, day);
    EXPECT_EQ(LocalDayOfHour(*zone, first - 1), day - 1);
    for (std::int64_t hour = first; hour < first + row.hours; ++hour) {
      EXPECT_EQ(LocalDayOfHour(*zone, hour), day) << "hour " << hour - first;
    }
    EXPECT_EQ(LocalDayOfHour(*zone, first + row.hours), day + 1);
    // An instant counts on the day of its hour: in the part of an hour before a midnight that
    // is not on the hour, already on the day after it.
    EXPECT_EQ(CountedDayOfMs(*zone, first * MsPerHour), day);
    EXPECT_EQ(CountedDayOfMs(*zone, first * MsPerHour - 1), day - 1);
    EXPECT_EQ(CountedDayOfMs(*zone, start - 1), row.startMinute != 0 ? day : day - 1);
  }
}

TEST(LocalDaysTest, SpansOfOneOffsetGiveEachHourItsLocalDay) {
  const struct {
    const char* zone;
    std::size_t spans;  // over 2026
  } rows[] = {
      {"UTC", 1},          {"America/Los_Angeles", 3}, {"Europe/Berlin", 3},
      {"Asia/Kolkata", 1}, {"Asia/Kathmandu", 1},      {"Australia/Lord_Howe", 3},
  };
  const std::int64_t first = *ParseUtcDay("2026-01-01") * 24, end = *ParseUtcDay("2027-01-01") * 24;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.zone);
    const auto zone = Zone(row.zone);
    ASSERT_TRUE(zone);
    const std::vector<HourSpan> spans = HourSpans(*zone, first, end);
    EXPECT_EQ(spans.size(), row.spans);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().firstHour, first);
    EXPECT_EQ(spans.back().endHour, end);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(spans[i].firstHour, spans[i - 1].endHour);
      }
      for (std::int64_t hour = spans[i].firstHour; hour < spans[i].endHour; ++hour) {
        const std::int64_t day = (hour * MsPerHour + spans[i].shiftMs) / 86400000;
        if (day != LocalDayOfHour(*zone, hour)) {
          ADD_FAILURE() << "hour " << hour << " of span " << i;
          break;
        }
      }
    }
  }
}

TEST(LocalDaysTest, OnlyNamesOfTheDatabaseOpen) {
  const struct {
    const char* name;
    bool known, utc;
  } rows[] = {
      {"UTC", true, true},
      {"Etc/UTC", true, true},
      {"Europe/London", true, false},   // offset 0 in winter only
      {"Africa/Abidjan", true, false},  // offset 0 now, not before 1912
      {"Asia/Kolkata", true, false},
      {"Mars/Olympus_Mons", false, false},
      {"GMT+5", false, false},
      {"", false, false},
      {"america/los_angeles", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto zone = TimeZone::Open(row.name);
    EXPECT_EQ(zone != nullptr, row.known);
    if (zone) {
      EXPECT_EQ(zone->IsUtc(), row.utc);
    }
  }
}

TEST(LocalDaysTest, APeriodOfLocalDaysIsTheHoursFromItsFirstStartToTheNextDaysStart) {
  const auto zone = Zone("America/Los_Angeles");
  ASSERT_TRUE(zone);
  const std::int64_t day = *ParseUtcDay("2026-03-08");
  const HourPeriod period = LocalPeriodHours(*zone, day, day + 1);
  EXPECT_EQ(period.startHour, HourOfMs(UtcMs("2026-03-08", 8)));
  EXPECT_EQ(period.endHour, HourOfMs(UtcMs("2026-03-10", 7)));
  const HourPeriod open = LocalPeriodHours(*zone, std::nullopt, day);
  EXPECT_FALSE(open.startHour);
  EXPECT_EQ(open.endHour, HourOfMs(UtcMs("2026-03-09", 7)));
}

}  // namespace
}  // namespace stats
