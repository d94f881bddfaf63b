#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "ReportFilter.h"
#include "ReportReader.h"

namespace stats {

// Adds daily count rows of one product and period up into CountTotals, applying the filter's OS
// and reason itself, so that one pass over the rows gives the totals and the OS choices alike.
class CountTotalsBuilder {
 public:
  explicit CountTotalsBuilder(const ReportFilter& filter);
  void Add(std::int64_t day, int reason, const std::string& os, std::int64_t count);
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
