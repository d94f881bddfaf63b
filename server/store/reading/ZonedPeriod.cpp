#include "ZonedPeriod.h"

namespace stats {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

UtcDaySplit SplitAtUtcDays(const HourPeriod& period) {
  UtcDaySplit split;
  std::optional<std::int64_t> firstDay, endDay;  // endDay: the first whole day not included
  if (period.startHour) firstDay = CeilDiv(*period.startHour, 24);
  if (period.endHour) endDay = FloorDiv(*period.endHour, 24);
  if (firstDay && endDay && *firstDay >= *endDay) {
    // Not one whole UTC day inside: the period is hours alone.
    if (*period.startHour < *period.endHour)
      split.hours.push_back({*period.startHour, *period.endHour});
    return split;
  }
  split.hasDays = true;
  split.firstDay = firstDay;
  if (endDay) split.lastDay = *endDay - 1;
  if (firstDay && *period.startHour < *firstDay * 24)
    split.hours.push_back({*period.startHour, *firstDay * 24});
  if (endDay && *endDay * 24 < *period.endHour)
    split.hours.push_back({*endDay * 24, *period.endHour});
  return split;
}

UtcDayBounds UtcDaysTouched(const HourPeriod& period) {
  UtcDayBounds bounds;
  if (period.startHour) bounds.sinceDay = FloorDiv(*period.startHour, 24);
  if (period.endHour) bounds.untilDay = FloorDiv(*period.endHour - 1, 24);
  return bounds;
}

HourPeriod FilterHours(const ReportFilter& filter) {
  return LocalPeriodHours(filter.zone ? *filter.zone : *TimeZone::Utc(), filter.sinceDay,
                          filter.untilDay);
}

}  // namespace stats
