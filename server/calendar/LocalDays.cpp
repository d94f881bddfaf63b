#include "LocalDays.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "UtcDay.h"

namespace stats {

namespace {

constexpr std::int64_t MsPerDay = 86400000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t HourOfMs(std::int64_t unixMs) { return FloorDiv(unixMs, MsPerHour); }

std::int64_t LocalDayOfMs(const TimeZone& zone, std::int64_t unixMs) {
  return DayOfMs(unixMs + zone.OffsetMs(unixMs));
}

std::int64_t LocalDayStartMs(const TimeZone& zone, std::int64_t day) {
  if (zone.IsUtc()) return day * MsPerDay;
  // The local day of an instant only grows with the instant (where clocks go back over midnight,
  // which a few zones did, the repeated hour counts with the day it first began), and offsets
  // stay within a day of UTC: so the start is found by halving, from a window of the day's
  // midnight on the UTC calendar plus or minus 27 hours (offsets run from -12 to +14).
  std::int64_t low = day * MsPerDay - 27 * MsPerHour;   // before the start
  std::int64_t high = day * MsPerDay + 27 * MsPerHour;  // at or after it
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    if (LocalDayOfMs(zone, middle) >= day) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return high;
}

std::int64_t LocalDayStartHour(const TimeZone& zone, std::int64_t day) {
  return HourOfMs(LocalDayStartMs(zone, day));
}

std::int64_t LocalDayOfHour(const TimeZone& zone, std::int64_t hour) {
  // The hour goes with the day whose start it holds, so its last millisecond tells the day.
  return LocalDayOfMs(zone, hour * MsPerHour + MsPerHour - 1);
}

std::int64_t CountedDayOfMs(const TimeZone& zone, std::int64_t unixMs) {
  return LocalDayOfHour(zone, HourOfMs(unixMs));
}

std::int64_t LocalDayHours(const TimeZone& zone, std::int64_t day) {
  return LocalDayStartHour(zone, day + 1) - LocalDayStartHour(zone, day);
}

std::vector<HourSpan> HourSpans(const TimeZone& zone, std::int64_t firstHour,
                                std::int64_t endHour) {
  std::vector<HourSpan> spans;
  for (std::int64_t hour = firstHour; hour < endHour;) {
    // An hour goes with the day of its last millisecond (LocalDayOfHour), so the offset then
    // is the hour's; a change within an hour (a zone that changes at a half hour) moves that
    // hour to the next span.
    const std::int64_t last = hour * MsPerHour + MsPerHour - 1;
    const std::int64_t shift = MsPerHour - 1 + zone.OffsetMs(last);
    std::int64_t end = endHour;
    if (const auto change = zone.NextChangeMs(last)) {
      end = std::min(endHour, std::max(hour + 1, HourOfMs(*change)));
    }
    if (!spans.empty() && spans.back().shiftMs == shift && spans.back().endHour == hour) {
      spans.back().endHour = end;
    } else {
      spans.push_back({hour, end, shift});
    }
    hour = end;
  }
  return spans;
}

std::string FormatOffset(const TimeZone& zone, std::int64_t unixMs) {
  const std::int64_t minutes = zone.OffsetMs(unixMs) / 60000;
  const std::int64_t magnitude = std::llabs(minutes);
  char text[32];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", minutes < 0 ? '-' : '+',
                static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
  return text;
}

bool OffsetIsPartHour(const TimeZone& zone, std::int64_t unixMs) {
  return zone.OffsetMs(unixMs) % MsPerHour != 0;
}

HourPeriod LocalPeriodHours(const TimeZone& zone, std::optional<std::int64_t> since,
                            std::optional<std::int64_t> until) {
  HourPeriod period;
  if (since) period.startHour = LocalDayStartHour(zone, *since);
  if (until) period.endHour = LocalDayStartHour(zone, *until + 1);
  return period;
}

}  // namespace stats
