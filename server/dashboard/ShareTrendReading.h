#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "DashboardView.h"
#include "ReportReader.h"
#include "ShareTrend.h"

namespace stats {

// What the headline cards and the chart of shares show for one view: the period's runs of days
// (ShareRuns) with their counts by reason and without an answer, and, when the period has a
// start, the same runs of the period before of the same length (ShiftRuns), from which the
// cards take their changes and the chart its overlay.
struct ShareTrendData {
  std::vector<DayRun> runs;
  std::vector<ReasonCounts> counts;  // one a run
  bool hasBefore = false;
  std::vector<DayRun> runsBefore;
  std::vector<ReasonCounts> countsBefore;
  ReasonCounts period, periodBefore;  // the runs added up
};

// Reads them for the view's filter from `first` to `last` (the days the page shows; the
// period before only when the view's period has a start day). Throws what the reader throws.
ShareTrendData ReadShareTrend(ReportReader& reader, const DashboardView& view, std::int64_t first,
                              std::int64_t last);

}  // namespace stats
