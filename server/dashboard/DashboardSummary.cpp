#include "DashboardSummary.h"

#include <algorithm>
#include <cmath>

#include "Reason.h"

namespace stats {

namespace {

// The chart shows the period's every day; a period without an end or start takes it from the
// days that have reports. Never more than ten years of bars.
std::vector<DayTotal> EveryDay(const std::vector<DayTotal>& counted, const ReportFilter& filter,
                               std::int64_t today) {
  if (counted.empty() && !filter.sinceDay) return {};
  const std::int64_t first = filter.sinceDay.value_or(counted.front().day);
  std::int64_t last = filter.untilDay.value_or(counted.empty() ? today : counted.back().day);
  last = std::min(last, first + 3660);
  std::vector<DayTotal> days;
  auto next = counted.begin();
  for (std::int64_t day = first; day <= last; ++day) {
    while (next != counted.end() && next->day < day) ++next;
    days.push_back(DayTotal{day, next != counted.end() && next->day == day ? next->count : 0});
  }
  return days;
}

}  // namespace

DashboardSummary ReadSummary(ReportReader& reader, const DashboardView& view, std::int64_t today) {
  DashboardSummary summary;
  summary.view = view;
  summary.today = today;
  summary.products = reader.Products();
  summary.systems = reader.OsNames();
  summary.databaseEmpty = summary.products.empty();
  if (summary.databaseEmpty) return summary;
  const ReportFilter& filter = view.filter;
  summary.productTotals = reader.ProductTotals(filter);
  // All seven reasons, those nobody chose with 0, and the texts that are none of them last.
  std::int64_t unknown = 0;
  for (int reason = 0; reason < ReasonCount; ++reason) summary.reasons.push_back({reason, 0});
  for (const ReasonTotal& reason : reader.ReasonCounts(filter)) {
    summary.total += reason.count;
    if (reason.reason >= 0 && reason.reason < ReasonCount) {
      summary.reasons[static_cast<std::size_t>(reason.reason)].count = reason.count;
    } else {
      unknown += reason.count;
    }
  }
  if (unknown > 0) summary.reasons.push_back({UnknownReason, unknown});
  summary.days = EveryDay(reader.DayCounts(filter), filter, today);
  summary.systemTotals = reader.OsCounts(filter);
  summary.reasonBySystem = reader.ReasonOsCounts(filter);
  TypedTextQuery query;
  query.search = view.search;
  query.after = view.after;
  query.limit = TypedTextsPerPage;
  summary.typed = reader.TypedTexts(filter, query);
  return summary;
}

std::string ReasonLabel(int reason) {
  if (reason < 0 || reason >= ReasonCount) return "(none of the seven)";
  return ReasonName(static_cast<Reason>(reason));
}

std::string TrendText(const ProductTotal& total) {
  if (!total.previousTotal) return "";
  const std::int64_t before = *total.previousTotal;
  if (before == 0) return total.total == 0 ? "0 %" : "new";
  const double change =
      100.0 * static_cast<double>(total.total - before) / static_cast<double>(before);
  const long long rounded = std::llround(change);
  if (rounded > 0) return "+" + std::to_string(rounded) + " %";
  if (rounded < 0) return "\u2212" + std::to_string(-rounded) + " %";
  return "0 %";
}

}  // namespace stats
