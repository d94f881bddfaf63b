/*
 * Folds a batch into four ordered maps in one pass: a report adds one to a single key in each map,
 * and an empty batch leaves all four empty.
 */
#include "HourlyAggregates.h"

#include "BatchAggregates.h"
#include "LocalDays.h"

namespace stats {

HourlyAggregates AggregateHours(const std::vector<IngestReport>& reports) {
  HourlyAggregates aggregates;
  for (const IngestReport& report : reports) {
    const std::int64_t hour = HourOfMs(report.receivedAtMs);
    const int reason = ReasonKey(report);
    ++aggregates.counts[{report.product, hour, reason, report.os, report.version}];
    ++aggregates.totals[{hour, reason, report.os}];
    ++aggregates.productHours[{report.product, hour}];
    ++aggregates.hourTotals[hour];
  }
  return aggregates;
}

}  // namespace stats
