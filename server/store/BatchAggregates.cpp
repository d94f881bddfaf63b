/*
 * Folds one batch of reports into counts per key, in a single pass that feeds each report into
 * several maps. Days and hours come from the time of receipt, so a batch that spans midnight UTC
 * yields separate daily rows. Reports with an unknown reason still count, under -1.
 */
#include "BatchAggregates.h"

#include <algorithm>

#include "LocalDays.h"
#include "ReportStore.h"
#include "UtcDay.h"

namespace stats {

bool GaveNoAnswer(const IngestReport& report) {
  // An empty reason does not equal Reason::Other, so an unknown reason is not taken for a missing
  // answer.
  return report.reason == Reason::Other && report.reasonRaw == wire::OtherPrefix;
}

int ReasonKey(const IngestReport& report) {
  return report.reason ? static_cast<int>(*report.reason) : -1;
}

BatchAggregates AggregateBatch(const std::vector<IngestReport>& reports,
                               const std::vector<std::int64_t>& ids) {
  BatchAggregates aggregates;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const IngestReport& report = reports[i];
    const std::int64_t day = DayOfMs(report.receivedAtMs);
    ++aggregates.dailyCounts[{report.product, day, ReasonKey(report), report.os, report.version}];
    if (GaveNoAnswer(report)) {
      ++aggregates.noAnswerDays[{report.product, day, report.os, report.version}];
      ++aggregates.noAnswerHours[{report.product, HourOfMs(report.receivedAtMs), report.os,
                                  report.version}];
    }
    BatchAggregates::VersionCount& version =
        aggregates.productVersions[{report.product, report.version}];
    // A new entry holds firstDay 0, which would win the min against a later day, so a count of 0
    // marks it and the increment must come after. Days 20001 and then 20000 give 20000.
    version.firstDay = version.count == 0 ? day : std::min(version.firstDay, day);
    ++version.count;
    ++aggregates.dailyTotals[{day, ReasonKey(report), report.os}];
    // A reason text of 7 bytes or fewer gives an empty typed text; the min keeps substr from
    // throwing on a shorter one.
    if (report.reason == Reason::Other) {
      // The text the store gives back: the reason text after "Other: " (report_texts), which is
      // what the ingest decodes as the typed text.
      const std::string typed =
          report.reasonText.substr(std::min<std::size_t>(7, report.reasonText.size()));
      BatchAggregates::TextCount& text =
          aggregates.typedTexts[{report.product, day, report.os, typed, report.version}];
      ++text.count;
      text.lastId = std::max(text.lastId, ids[i]);
    }
  }
  return aggregates;
}

}  // namespace stats
