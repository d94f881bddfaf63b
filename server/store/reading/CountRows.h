#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stats {

// The step of the counts' rows: one per day, or one per week (Monday to Sunday).
enum class CountStep { Day, Week };

// Which columns the counts are split by besides the day or week; a column left out is added up.
struct CountDimensions {
  bool product = true;
  bool reason = true;
  bool os = true;
  bool version = true;  // the product's version as split off its code ("" for none)
  bool operator==(const CountDimensions& other) const {
    return product == other.product && reason == other.reason && os == other.os &&
           version == other.version;
  }
};

struct CountRowsQuery {
  CountStep step = CountStep::Day;
  CountDimensions group;
};

// The reports of one day or week (named by its first day: for a week its Monday, also where the
// period starts later in that week) of one product, version, reason and Windows version, as far
// as the dimensions split them; the fields of a dimension that is added up are empty (reason 0).
struct CountRow {
  std::int64_t firstDay = 0;
  std::string product;
  int reason = 0;  // 0..6 or UnknownReason
  std::string os;
  std::int64_t count = 0;
  std::string version;
  bool operator==(const CountRow& other) const {
    return firstDay == other.firstDay && product == other.product && reason == other.reason &&
           os == other.os && count == other.count && version == other.version;
  }
};

// The Monday of the week (Monday to Sunday) that holds `day` (days since 1970-01-01, a Thursday).
std::int64_t WeekStart(std::int64_t day);

}  // namespace stats
