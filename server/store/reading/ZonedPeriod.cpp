#include "ZonedPeriod.h"

namespace stats {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

UtcDaySplit SplitAtUtcDays(const HourPeriod& period) {
  UtcDaySplit split;
  if (period.startHour && period.endHour && *period.startHour >= *period.endHour) return split;
  // The nearer UTC midnight of each edge: the days from `firstDay` up to `endDay` (not
  // included).
  const auto nearest = [](std::int64_t hour) { return FloorDiv(hour + 12, 24); };
  std::optional<std::int64_t> firstDay, endDay;
  if (period.startHour) firstDay = nearest(*period.startHour);
  if (period.endHour) endDay = nearest(*period.endHour);
  if (firstDay && endDay && *firstDay > *endDay) {
    // Shorter than a day between two midnights: hours alone.
    if (*period.startHour < *period.endHour)
      split.hours.push_back({*period.startHour, *period.endHour, 1});
    return split;
  }
  split.hasDays = !(firstDay && endDay && *firstDay == *endDay);
  if (split.hasDays) {
    split.firstDay = firstDay;
    if (endDay) split.lastDay = *endDay - 1;
  }
  if (firstDay) {
    const std::int64_t midnight = *firstDay * 24;
    if (midnight < *period.startHour) split.hours.push_back({midnight, *period.startHour, -1});
    if (midnight > *period.startHour) split.hours.push_back({*period.startHour, midnight, 1});
  }
  if (endDay) {
    const std::int64_t midnight = *endDay * 24;
    if (midnight < *period.endHour) split.hours.push_back({midnight, *period.endHour, 1});
    if (midnight > *period.endHour) split.hours.push_back({*period.endHour, midnight, -1});
  }
  return split;
}

SpanDays SplitSpanAtUtcDays(const HourSpan& span) {
  SpanDays days;
  // The local day of hour h is (h * MsPerHour + shiftMs) / 86,400,000 floored, which is
  // (h + shift) / 24 floored with the shift in whole hours floored (h is whole): a zone's offset
  // is within a day, so a whole day's hours go to itself and to one neighbour.
  const std::int64_t shift = FloorDiv(span.shiftMs, MsPerHour);
  if (shift >= 0) {
    days.firstMoved = static_cast<int>(24 - shift);
    days.endMoved = 24;
    days.movedTo = 1;
  } else {
    days.firstMoved = 0;
    days.endMoved = static_cast<int>(-shift);
    days.movedTo = -1;
  }
  days.firstDay = FloorDiv(span.firstHour + 23, 24);
  days.endDay = FloorDiv(span.endHour, 24);
  if (days.firstDay >= days.endDay) {
    days.firstDay = days.endDay = 0;
    if (span.firstHour < span.endHour) days.edges.push_back(span);
    return days;
  }
  if (span.firstHour < days.firstDay * 24) {
    days.edges.push_back({span.firstHour, days.firstDay * 24, span.shiftMs});
  }
  if (days.endDay * 24 < span.endHour) {
    days.edges.push_back({days.endDay * 24, span.endHour, span.shiftMs});
  }
  return days;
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
