#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ReportFilter.h"
#include "ReportReader.h"

namespace stats {

// Adds counts of one product and period up into CountTotals. The counts by reason and OS (of
// days or of months) are added with the filter's OS and reason applied here, so that one pass
// over them gives the totals and the OS choices alike; the counts by day come already filtered.
// The counts by OS arrive grouped: an OS of nullopt is the sum of every value outside the names
// that the query kept apart.
class CountTotalsBuilder {
 public:
  explicit CountTotalsBuilder(const ReportFilter& filter);
  void AddReasonOs(int reason, const std::optional<std::string>& os, std::int64_t count);
  void AddDay(std::int64_t day, std::int64_t count);
  // How many distinct values the OS of nullopt adds up.
  void SetOtherSystems(std::int64_t distinct);
  CountTotals Finish() const;

 private:
  std::optional<std::string> os_;
  std::optional<int> reason_;
  std::int64_t total_ = 0;
  std::int64_t otherSystems_ = 0;
  std::map<std::int64_t, std::int64_t> days_;
  std::map<int, std::int64_t> reasons_;
  // Keyed by the OS, nullopt (the other values) sorting first.
  std::map<std::optional<std::string>, std::int64_t> systems_;
  std::map<std::pair<int, std::optional<std::string>>, std::int64_t> cross_;
  std::set<std::string> choices_;
};

}  // namespace stats
