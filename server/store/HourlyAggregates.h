#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "IngestReport.h"

namespace stats {

// The rows of the hourly counts (0009_hourly_counts.sql) that one batch adds, merged by key, so
// that the SQLite store makes one upsert per row a batch touches. Hours count from 1970-01-01
// 00:00 UTC (HourOfMs). Plain values: the store binds them.
struct HourlyAggregates {
  // (product, hour, reason or -1, os, version) -> reports
  std::map<std::tuple<std::string, std::int64_t, int, std::string, std::string>, std::int64_t>
      counts;
  // (hour, reason or -1, os) -> reports of every product
  std::map<std::tuple<std::int64_t, int, std::string>, std::int64_t> totals;
  // (product, hour) -> reports
  std::map<std::pair<std::string, std::int64_t>, std::int64_t> productHours;
  // hour -> reports of every product
  std::map<std::int64_t, std::int64_t> hourTotals;
};

HourlyAggregates AggregateHours(const std::vector<IngestReport>& reports);

}  // namespace stats
