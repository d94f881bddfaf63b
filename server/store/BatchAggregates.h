#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "IngestReport.h"

namespace stats {

// The daily_counts, daily_totals, typed_texts and product_versions rows that one batch adds, merged
// by key, so that the SQLite store makes one upsert per row a batch touches instead of one per
// report. SQLite has a single writer, so the order of the upserts is only the map's. Plain values:
// the store binds them.
struct BatchAggregates {
  // (product, day, reason or -1, os, version) -> reports
  std::map<std::tuple<std::string, std::int64_t, int, std::string, std::string>, std::int64_t>
      dailyCounts;
  // The same over every product: (day, reason or -1, os) -> reports
  std::map<std::tuple<std::int64_t, int, std::string>, std::int64_t> dailyTotals;
  struct TextCount {
    std::int64_t count = 0;
    std::int64_t lastId = 0;
  };
  // (product, day, os, typed text, version) -> reports and the newest report's id
  std::map<std::tuple<std::string, std::int64_t, std::string, std::string, std::string>, TextCount>
      typedTexts;
  struct VersionCount {
    std::int64_t count = 0;
    std::int64_t firstDay = 0;
  };
  // (product, version) -> reports and the batch's first day of them
  std::map<std::pair<std::string, std::string>, VersionCount> productVersions;
  // The reports that gave no answer (GaveNoAnswer), for no_answer_days and no_answer_hours:
  // (product, UTC day or hour, os, version) -> reports.
  using NoAnswerKey = std::tuple<std::string, std::int64_t, std::string, std::string>;
  std::map<NoAnswerKey, std::int64_t> noAnswerDays, noAnswerHours;
};

// `ids[i]` is the id that reports[i] got. Expects ids.size() == reports.size().
BatchAggregates AggregateBatch(const std::vector<IngestReport>& reports,
                               const std::vector<std::int64_t>& ids);

// Whether the report gave no answer: "Other" with nothing typed, its reason's raw bytes exactly
// "Other: ", as the dialog sends it when the user presses Enter or closes it
// (0012_no_answer_counts).
bool GaveNoAnswer(const IngestReport& report);

// The `reason` column's value for daily_counts: the index, or -1 for an unknown text.
int ReasonKey(const IngestReport& report);

}  // namespace stats
