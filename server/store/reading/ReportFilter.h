#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TimeZone.h"

namespace stats {

// Which reports a query reads. Every field left empty matches everything. Days count from
// 1970-01-01, both ends included, on the calendar of `zone` (UTC without one).
struct ReportFilter {
  std::optional<std::string> product;
  std::optional<std::int64_t> sinceDay, untilDay;
  std::optional<std::string> os;
  // 0..6, the index of one of the seven reasons; -1 for a reason text that is none of them.
  std::optional<int> reason;
  // The product's version as split off its code ("" for the reports that name none). The
  // per-version counts are daily_counts' alone: with a version the summaries read them.
  std::optional<std::string> version = std::nullopt;
  // The zone whose local days sinceDay and untilDay are; nullptr: UTC. The page's counts, its
  // products, its typed texts and the exports read days in it (ReportReader says how).
  std::shared_ptr<const TimeZone> zone = nullptr;
};

// Whether the filter chooses an OS, a reason or a version: what only the counts kept per kind
// (daily_counts, hourly_counts) tell apart, where the totals per product and day or hour
// (product_days, product_hours) serve otherwise.
inline bool KindChosen(const ReportFilter& filter) {
  return filter.os || filter.reason || filter.version;
}

// The reason value of ReportFilter and of the counts for a text that is none of the seven.
constexpr int UnknownReason = -1;

}  // namespace stats
