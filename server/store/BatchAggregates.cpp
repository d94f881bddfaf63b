#include "BatchAggregates.h"

#include <algorithm>

#include "ReportStore.h"

namespace stats {

int ReasonKey(const IngestReport& report) {
  return report.reason ? static_cast<int>(*report.reason) : -1;
}

BatchAggregates AggregateBatch(const std::vector<IngestReport>& reports,
                               const std::vector<std::int64_t>& ids) {
  BatchAggregates aggregates;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const IngestReport& report = reports[i];
    const std::int64_t day = DayOfMs(report.receivedAtMs);
    ++aggregates.dailyCounts[{report.product, day, ReasonKey(report), report.os}];
    if (report.reason == Reason::Other && report.typedText) {
      BatchAggregates::TextCount& text =
          aggregates.typedTexts[{report.product, day, report.os, *report.typedText}];
      ++text.count;
      text.lastId = std::max(text.lastId, ids[i]);
    }
  }
  return aggregates;
}

}  // namespace stats
