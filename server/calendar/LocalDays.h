#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TimeZone.h"

namespace stats {

// Days in a maker's time zone. A local day is [local midnight, the next local midnight) in UTC,
// so that a day when the clocks go forward has 23 hours and one when they go back 25. The
// counts are kept per UTC hour, so the store tells days apart at hour boundaries: a local day
// starts at the start of the UTC hour that holds its local midnight. In a zone whose offset is
// whole hours that is the midnight itself; in Asia/Kolkata (+5:30) the day starts at 23:30 of
// the evening before, in Asia/Kathmandu (+5:45) at 23:15, in Australia/Lord_Howe (+10:30 in
// winter) at 23:30: the half or quarter hour before midnight counts with the next day.

constexpr std::int64_t MsPerHour = 3600000;

// The UTC hour (hours since 1970-01-01 00:00 UTC) of a Unix time in milliseconds, floored.
std::int64_t HourOfMs(std::int64_t unixMs);

// The local day (days since 1970-01-01 on the zone's calendar) of a Unix time.
std::int64_t LocalDayOfMs(const TimeZone& zone, std::int64_t unixMs);

// The first instant whose local day is `day` or later: the day's local midnight in UTC, or where
// a change of the clocks skips midnight, the change.
std::int64_t LocalDayStartMs(const TimeZone& zone, std::int64_t day);

// The UTC hour at which the store takes `day` to start (see above).
std::int64_t LocalDayStartHour(const TimeZone& zone, std::int64_t day);

// The local day that UTC hour `hour` is counted on; the inverse of LocalDayStartHour.
std::int64_t LocalDayOfHour(const TimeZone& zone, std::int64_t hour);

// The local day the store counts an instant on: that of its UTC hour, which in a zone whose
// offset is not whole hours is the next day from the hour before midnight on. The page's "today"
// is this day, so that a report received just now is in it.
std::int64_t CountedDayOfMs(const TimeZone& zone, std::int64_t unixMs);

// How many hours local day `day` has as the store counts it (23, 24 or 25 where the clocks
// change by an hour).
std::int64_t LocalDayHours(const TimeZone& zone, std::int64_t day);

// UTC hours from `firstHour` up to `endHour` (not included) in which the zone's offset stays
// the same, so that each hour's local day is LocalDayOfHour = (hour * MsPerHour + shiftMs) /
// 86,400,000, floored: a query can give whole local days of counts per hour (SpanShift).
struct HourSpan {
  std::int64_t firstHour = 0, endHour = 0;
  std::int64_t shiftMs = 0;
  bool operator==(const HourSpan& other) const {
    return firstHour == other.firstHour && endHour == other.endHour && shiftMs == other.shiftMs;
  }
};
// The spans that cover [firstHour, endHour), oldest first: one per change of the offset.
std::vector<HourSpan> HourSpans(const TimeZone& zone, std::int64_t firstHour, std::int64_t endHour);

// "+05:30", "-08:00", "+00:00": the offset at `unixMs`, as the page states it.
std::string FormatOffset(const TimeZone& zone, std::int64_t unixMs);

// Whether the zone's offset at `unixMs` is not a whole number of hours, so that its days start
// before its midnights (see above).
bool OffsetIsPartHour(const TimeZone& zone, std::int64_t unixMs);

// A period of local days from `since` to `until` (both included; nullopt: open) as UTC hours
// [startHour, endHour).
struct HourPeriod {
  std::optional<std::int64_t> startHour, endHour;
};
HourPeriod LocalPeriodHours(const TimeZone& zone, std::optional<std::int64_t> since,
                            std::optional<std::int64_t> until);

}  // namespace stats
