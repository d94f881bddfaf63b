#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace stats {

// Days from `first` to `last`, both included.
struct DayRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  bool operator==(const DayRange& other) const {
    return first == other.first && last == other.last;
  }
};

// A period cut into the whole calendar months it covers, read from the monthly counts, and the
// days before and after them, read from the daily counts. A missing bound is open: every month
// on that side is whole.
struct MonthSplit {
  std::vector<DayRange> days;  // at most two, oldest first
  bool hasMonths = false;
  // The whole months are those whose first day is at least `monthsFrom` and before
  // `monthsBefore`; nullopt: no bound on that side.
  std::optional<std::int64_t> monthsFrom, monthsBefore;
};

// Splits the period from `since` to `until` (both included; nullopt: open). An empty period
// (since after until) gives neither days nor months.
MonthSplit SplitByMonths(std::optional<std::int64_t> since, std::optional<std::int64_t> until);

}  // namespace stats
