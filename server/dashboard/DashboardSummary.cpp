/*
 * Gathers through one ReportReader what a view of the dashboard shows, and words some of its
 * values as short texts. ReadSummary asks for the products first, then for the totals, whose rows
 * it spreads over reasons, systems and days. The days go through DaysPerBar and DayBars, which
 * turn sparse counts into a gapless row of bars. The label and trend functions work on single
 * values and need no reader.
 */
#include "DashboardSummary.h"

#include <algorithm>
#include <cmath>

#include "FindingReading.h"
#include "FindingsPart.h"
#include "Reason.h"

namespace stats {

// The division rounds up. A span of 365 days needs 1 day a bar by that sum, but the floor of 7
// wins; 2562 days still fit at 7 (366 bars), and 2563 give 8.
int DaysPerBar(std::int64_t span) {
  if (span <= DayByDayAtMost) return 1;
  return static_cast<int>(std::max<std::int64_t>(7, (span + MaxDayBars - 1) / MaxDayBars));
}

// Makes all bars with 0 first and then adds each counted day to its bar. With first 100, last 109
// and 7 days a bar, the bars start at 100 and 107, and day 108 lands in bar (108 - 100) / 7 = 1.
// The last bar may cover fewer days than the others. daysPerBar must be at least 1, or the loop
// would not end.
std::vector<DayTotal> DayBars(const std::vector<DayTotal>& counted, std::int64_t first,
                              std::int64_t last, int daysPerBar) {
  std::vector<DayTotal> bars;
  for (std::int64_t start = first; start <= last; start += daysPerBar) {
    bars.push_back(DayTotal{start, 0});
  }
  for (const DayTotal& day : counted) {
    // Keeps the index below inside the bars; a day just before first would otherwise be counted in
    // bar 0 through truncation.
    if (day.day < first || day.day > last) continue;
    bars[static_cast<std::size_t>((day.day - first) / daysPerBar)].count += day.count;
  }
  return bars;
}

DashboardSummary ReadSummary(ReportReader& reader, const DashboardView& view, std::int64_t today) {
  DashboardSummary summary;
  summary.view = view;
  summary.today = today;
  summary.databaseEmpty = !reader.HasReports();
  // Everything but the view, today and this flag keeps its default, so the reasons and the days
  // are empty lists here, not rows of 0.
  if (summary.databaseEmpty) return summary;
  const ReportFilter& filter = view.filter;
  ProductQuery products;
  products.search = view.productSearch;
  products.limit = ProductsPerPage;
  ProductPage listed = reader.ProductTotals(filter, products);
  summary.productTotals = std::move(listed.rows);
  summary.productsMatching = listed.matching;
  for (const ProductTotal& total : summary.productTotals) summary.products.push_back(total.product);
  // The binary searches below need this order; productTotals keeps the order in which the reader
  // listed it.
  std::sort(summary.products.begin(), summary.products.end());
  // The chosen product stays a choice even when the list does not show it.
  if (filter.product &&
      !std::binary_search(summary.products.begin(), summary.products.end(), *filter.product)) {
    summary.products.insert(
        std::lower_bound(summary.products.begin(), summary.products.end(), *filter.product),
        *filter.product);
  }
  CountTotals totals = reader.Totals(filter);
  summary.total = totals.total;
  summary.systems = std::move(totals.systemChoices);
  // The chosen version stays a choice even in a period without its reports.
  if (filter.os &&
      !std::binary_search(summary.systems.begin(), summary.systems.end(), *filter.os)) {
    summary.systems.insert(
        std::lower_bound(summary.systems.begin(), summary.systems.end(), *filter.os), *filter.os);
  }
  // All seven reasons, those nobody chose with 0, and the texts that are none of them last.
  std::int64_t unknown = 0;
  // Puts each reason at the index of its own number, which the loop below relies on.
  for (int reason = 0; reason < ReasonCount; ++reason) summary.reasons.push_back({reason, 0});
  for (const ReasonTotal& reason : totals.reasons) {
    if (reason.reason >= 0 && reason.reason < ReasonCount) {
      // Assigned, not added: this counts on one row for each known reason, while unknown ones are
      // summed.
      summary.reasons[static_cast<std::size_t>(reason.reason)].count = reason.count;
    } else {
      unknown += reason.count;
    }
  }
  if (unknown > 0) summary.reasons.push_back({UnknownReason, unknown});
  // A period without a start or an end takes it from the days that have reports.
  if (!totals.days.empty() || filter.sinceDay) {
    // Not value_or: its argument is evaluated even when the filter has the day, and the days
    // may be empty then.
    const std::int64_t first = filter.sinceDay ? *filter.sinceDay : totals.days.front().day;
    // The end is the filter's, else the last day with reports, else today. The max keeps the
    // period at one day or more: a start of 100 with an end of 90 gives 100 to 100, a span of 1.
    const std::int64_t last =
        std::max(first, filter.untilDay ? *filter.untilDay
                                        : (totals.days.empty() ? today : totals.days.back().day));
    const std::int64_t span = last - first + 1;
    summary.daysPerBar = DaysPerBar(span);
    summary.days = DayBars(totals.days, first, last, summary.daysPerBar);
    summary.shares = ReadShareTrend(reader, view, first, last);
  }
  summary.systemTotals = std::move(totals.systems);
  summary.reasonBySystem = std::move(totals.reasonBySystem);
  summary.otherSystems = totals.otherSystems;
  summary.findings =
      ReadFindings(reader, DaysEndingOn(today), filter.product, FindingProductsOnPage);
  TypedTextQuery query;
  query.search = view.search;
  query.after = view.after;
  query.limit = TypedTextsPerPage;
  summary.typed = reader.TypedTexts(filter, query);
  CommonTextQuery common;
  common.search = view.search;
  common.after = view.commonAfter;
  common.limit = CommonTextsPerPage;
  summary.common = reader.CommonTexts(filter, common);
  summary.versions =
      ChooseVersionComparison(reader.ProductVersions(filter), view.compare, view.against);
  return summary;
}

// Steps back from the limit over UTF-8 continuation bytes (10xxxxxx) so that no character is
// split. If a three-byte character starts at byte 999 of a 1200-byte text, the cut moves from 1000
// to 999 and 201 bytes are left out.
ShownText ShownTypedText(const std::string& text) {
  if (text.size() <= TypedTextShown) return ShownText{text, 0};
  std::size_t end = TypedTextShown;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return ShownText{text.substr(0, end), text.size() - end};
}

std::string OtherSystemsLabel(std::int64_t distinct) {
  return "other values (" + std::to_string(distinct) + " distinct)";
}

std::string ReasonLabel(int reason) {
  if (reason < 0 || reason >= ReasonCount) return "(none of the seven)";
  return ReasonName(static_cast<Reason>(reason));
}

// From 50 to 56 gives "+12 %". The sign is chosen after rounding, so 1000 to 1001 (0.1) reads "0
// %", without a plus.
std::string TrendText(const ProductTotal& total) {
  if (!total.previousTotal) return "";
  const std::int64_t before = *total.previousTotal;
  // No percentage exists against 0, and this return also keeps the division below from dividing by
  // it.
  if (before == 0) return total.total == 0 ? "0 %" : "new";
  const double change =
      100.0 * static_cast<double>(total.total - before) / static_cast<double>(before);
  const long long rounded = std::llround(change);
  if (rounded > 0) return "+" + std::to_string(rounded) + " %";
  if (rounded < 0) return "\u2212" + std::to_string(-rounded) + " %";
  return "0 %";
}

}  // namespace stats
