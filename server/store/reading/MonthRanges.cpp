#include "MonthRanges.h"

namespace stats {

std::int64_t MonthStart(std::int64_t day) {
  // The day of the month from the day number, by the proleptic Gregorian calendar in eras of
  // 400 years (146097 days) counted from 0000-03-01, so that the leap day ends each year.
  const std::int64_t shifted = day + 719468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5;
  return day - dayOfMonth;
}

MonthSplit SplitByMonths(std::optional<std::int64_t> since, std::optional<std::int64_t> until) {
  MonthSplit split;
  if (since && until && *since > *until) return split;
  // A month is whole when its first day is in the period and so is its last.
  std::optional<std::int64_t> from, before;
  if (since) from = MonthStart(*since) == *since ? *since : MonthStart(MonthStart(*since) + 31);
  if (until) before = MonthStart(*until + 1) == *until + 1 ? *until + 1 : MonthStart(*until);
  if (from && before && *from >= *before) {
    split.days.push_back({*since, *until});
    return split;
  }
  if (since && *since < *from) split.days.push_back({*since, *from - 1});
  if (until && *before <= *until) split.days.push_back({*before, *until});
  split.hasMonths = true;
  split.monthsFrom = from;
  split.monthsBefore = before;
  return split;
}

}  // namespace stats
