#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "IngestReport.h"

namespace stats {

// The daily_counts, daily_totals and typed_texts rows that one batch adds, merged by key and
// sorted, so that every writer updates the rows in the same order (two PostgreSQL servers' batches
// then never wait on each other in a cycle). Plain values: the stores turn them into upserts.
struct BatchAggregates {
  // (product, day, reason or -1, os) -> reports
  std::map<std::tuple<std::string, std::int64_t, int, std::string>, std::int64_t> dailyCounts;
  // The same over every product: (day, reason or -1, os) -> reports
  std::map<std::tuple<std::int64_t, int, std::string>, std::int64_t> dailyTotals;
  struct TextCount {
    std::int64_t count = 0;
    std::int64_t lastId = 0;
  };
  // (product, day, os, typed text) -> reports and the newest report's id
  std::map<std::tuple<std::string, std::int64_t, std::string, std::string>, TextCount> typedTexts;
};

// `ids[i]` is the id that reports[i] got. Expects ids.size() == reports.size().
BatchAggregates AggregateBatch(const std::vector<IngestReport>& reports,
                               const std::vector<std::int64_t>& ids);

// The `reason` column's value for daily_counts: the index, or -1 for an unknown text.
int ReasonKey(const IngestReport& report);

}  // namespace stats
