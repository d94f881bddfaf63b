#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "LocalDays.h"
#include "ReportFilter.h"

namespace stats {

// UTC hours from `first` up to `end`, `end` not included, whose counts are added (sign 1) or
// taken off (sign -1).
struct HourRange {
  std::int64_t first = 0;
  std::int64_t end = 0;
  int sign = 1;
  bool operator==(const HourRange& other) const {
    return first == other.first && end == other.end && sign == other.sign;
  }
};

// A period of UTC hours as whole UTC days, read from the daily counts and their rollups as a
// UTC period is, corrected by the hours at its two edges from the hourly counts. Each edge goes
// to the nearer UTC midnight: Los Angeles' day starts 8 hours after it, so the UTC day is taken
// whole and its first 8 hours taken off; Kolkata's starts 6 hours before it, so those 6 hours
// are added. That way at most 12 hours an edge come from the hourly counts, and a period of
// whole local months stays whole UTC months, which the monthly counts hold.
struct UtcDaySplit {
  bool hasDays = false;
  // The UTC days, both included; nullopt: open on that side (the period is).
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

// A run of hours of one offset (HourSpan) as the whole UTC days inside it, which the chart reads
// a row a day from the counts of each day's 24 hours (0014_day_hours.sql), and the hours at its
// two edges, read per hour as before. The offset being the same all through, hour h of every
// whole UTC day D is counted on the same local day D + (h + shift) / 24, floored: D - 1, D or
// D + 1, and only one of those neighbours for a given shift. So a whole day gives its hours from
// `firstMoved` up to `endMoved` (none where they are equal) to local day D + `movedTo` and the
// others to D.
struct SpanDays {
  std::int64_t firstDay = 0, endDay = 0;  // [firstDay, endDay); none where equal
  std::vector<HourSpan> edges;            // at most two, with the span's shift; oldest first
  int firstMoved = 0, endMoved = 0;       // hours of the day, 0 to 24
  int movedTo = 0;                        // -1 or 1
  bool operator==(const SpanDays& other) const {
    return firstDay == other.firstDay && endDay == other.endDay && edges == other.edges &&
           firstMoved == other.firstMoved && endMoved == other.endMoved && movedTo == other.movedTo;
  }
};
SpanDays SplitSpanAtUtcDays(const HourSpan& span);

// Whether the filter's days are those of a zone other than UTC.
inline bool InZone(const ReportFilter& filter) { return filter.zone && !filter.zone->IsUtc(); }

// The filter's period as UTC hours (its days are local days of its zone).
HourPeriod FilterHours(const ReportFilter& filter);

}  // namespace stats
