#include "FilterLinks.h"

#include "DashboardSummary.h"
#include "HtmlText.h"
#include "UtcDay.h"

namespace stats {

namespace {

DashboardView FirstPages(DashboardView view) {
  view.after.reset();
  view.commonAfter.reset();
  return view;
}

std::string DaysText(const ReportFilter& filter) {
  if (filter.sinceDay && filter.untilDay) {
    return *filter.sinceDay == *filter.untilDay
               ? FormatUtcDay(*filter.sinceDay)
               : FormatUtcDay(*filter.sinceDay) + " to " + FormatUtcDay(*filter.untilDay);
  }
  if (filter.sinceDay) return "from " + FormatUtcDay(*filter.sinceDay);
  if (filter.untilDay) return "up to " + FormatUtcDay(*filter.untilDay);
  return "all days";
}

}  // namespace

DashboardView WithProduct(DashboardView view, const std::string& product) {
  if (view.filter.product != product) {
    view.filter.version.reset();
    view.compare.clear();
    view.against.clear();
  }
  view.filter.product = product;
  return FirstPages(std::move(view));
}

DashboardView WithVersion(DashboardView view, const std::string& version) {
  view.filter.version = version;
  return FirstPages(std::move(view));
}

DashboardView WithOs(DashboardView view, const std::string& os) {
  view.filter.os = os;
  return FirstPages(std::move(view));
}

DashboardView WithReason(DashboardView view, int reason) {
  view.filter.reason = reason;
  return FirstPages(std::move(view));
}

DashboardView WithDays(DashboardView view, std::int64_t first, std::int64_t last) {
  view.period = "custom";
  view.filter.sinceDay = first;
  view.filter.untilDay = last;
  return FirstPages(std::move(view));
}

DashboardView Without(DashboardView view, ViewFilter filter) {
  switch (filter) {
    case ViewFilter::Product:
      view.filter.product.reset();
      view.filter.version.reset();
      view.compare.clear();
      view.against.clear();
      break;
    case ViewFilter::Version:
      view.filter.version.reset();
      break;
    case ViewFilter::Os:
      view.filter.os.reset();
      break;
    case ViewFilter::Reason:
      view.filter.reason.reset();
      break;
    case ViewFilter::Days:
      // The default period's days are resolved when the link is followed, not here: the query
      // names the period only.
      view.period = DashboardView().period;
      view.filter.sinceDay.reset();
      view.filter.untilDay.reset();
      break;
    case ViewFilter::Search:
      view.search.clear();
      break;
  }
  return FirstPages(std::move(view));
}

std::string ViewHref(const DashboardView& view) {
  // The query holds unreserved characters, %XX, "=" and "&" only (FormEncode). An "&" followed by
  // a key and "=" is no character reference in HTML, so it stays as it is: the chart of a year
  // has 366 of these links, and "&amp;" is five bytes. Anything else still goes through Html().
  const std::string query = ExportQuery(view);
  std::string href = "/?";
  for (const char c : query) href += c == '&' ? std::string(1, c) : Html(std::string_view(&c, 1));
  return href;
}

std::vector<FilterChip> FilterChips(const DashboardView& view) {
  std::vector<FilterChip> chips;
  const ReportFilter& filter = view.filter;
  const auto add = [&](ViewFilter which, std::string name, std::string value) {
    chips.push_back(
        FilterChip{which, std::move(name), std::move(value), ViewHref(Without(view, which))});
  };
  if (filter.product) add(ViewFilter::Product, "Product", *filter.product);
  if (view.period == "custom") add(ViewFilter::Days, "Days", DaysText(filter));
  if (filter.os) add(ViewFilter::Os, "Windows", *filter.os);
  if (filter.reason) add(ViewFilter::Reason, "Reason", ReasonLabel(*filter.reason));
  if (filter.version) add(ViewFilter::Version, "Version", *filter.version);
  if (!view.search.empty()) add(ViewFilter::Search, "Typed text", view.search);
  return chips;
}

}  // namespace stats
