#include "MonthRanges.h"

#include "UtcDay.h"

namespace stats {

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
