#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "LocalDays.h"
#include "ReportFilter.h"

namespace stats {

// UTC hours from `first` up to `end`, `end` not included.
struct HourRange {
  std::int64_t first = 0;
  std::int64_t end = 0;
  bool operator==(const HourRange& other) const {
    return first == other.first && end == other.end;
  }
};

// A period of UTC hours cut into the whole UTC days it covers, read from the daily counts and
// their rollups as a UTC period is, and the hours before and after them, read from the hourly
// counts. A local day of a zone that is not UTC covers parts of two UTC days, so a period of
// local days has at most two runs of hours, each shorter than a day.
struct UtcDaySplit {
  bool hasDays = false;
  // The whole UTC days, both included; nullopt: open on that side (the period is).
  std::optional<std::int64_t> firstDay, lastDay;
  std::vector<HourRange> hours;  // at most two, oldest first
};
UtcDaySplit SplitAtUtcDays(const HourPeriod& period);

// The UTC days that hold some hour of the period (nullopt: open), for what is kept per UTC day
// only (the typed texts).
struct UtcDayBounds {
  std::optional<std::int64_t> sinceDay, untilDay;
};
UtcDayBounds UtcDaysTouched(const HourPeriod& period);

// Whether the filter's days are those of a zone other than UTC.
inline bool InZone(const ReportFilter& filter) { return filter.zone && !filter.zone->IsUtc(); }

// The filter's period as UTC hours (its days are local days of its zone).
HourPeriod FilterHours(const ReportFilter& filter);

}  // namespace stats
