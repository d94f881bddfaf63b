#include "ShareTrendReading.h"

namespace stats {

ShareTrendData ReadShareTrend(ReportReader& reader, const DashboardView& view, std::int64_t first,
                              std::int64_t last) {
  ShareTrendData data;
  data.runs = ShareRuns(first, last);
  data.counts = reader.ReasonRuns(view.filter, data.runs);
  for (const ReasonCounts& run : data.counts) data.period += run;
  // The runs before are read whether or not the chart draws them: they cost the query that
  // the cards' period before needs anyway, over the same rows.
  data.hasBefore = view.filter.sinceDay.has_value() && !data.runs.empty();
  if (data.hasBefore) {
    data.runsBefore = ShiftRuns(data.runs, last - first + 1);
    data.countsBefore = reader.ReasonRuns(view.filter, data.runsBefore);
    for (const ReasonCounts& run : data.countsBefore) data.periodBefore += run;
  }
  return data;
}

}  // namespace stats
