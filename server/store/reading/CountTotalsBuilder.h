#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "ReportFilter.h"
#include "ReportReader.h"

namespace stats {

// Adds counts of one product and period up into CountTotals. The counts by reason and OS (of
// days or of months) are added with the filter's OS and reason applied here, so that one pass
// over them gives the totals and the OS choices alike; the counts by day come already filtered.
class CountTotalsBuilder {
 public:
  explicit CountTotalsBuilder(const ReportFilter& filter);
  void AddReasonOs(int reason, const std::string& os, std::int64_t count);
  void AddDay(std::int64_t day, std::int64_t count);
  CountTotals Finish() const;

 private:
  std::optional<std::string> os_;
  std::optional<int> reason_;
  std::int64_t total_ = 0;
  std::map<std::int64_t, std::int64_t> days_;
  std::map<int, std::int64_t> reasons_;
  std::map<std::string, std::int64_t> systems_;
  std::map<std::pair<int, std::string>, std::int64_t> cross_;
  std::set<std::string> choices_;
};

}  // namespace stats
