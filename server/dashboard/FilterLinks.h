#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DashboardView.h"

namespace stats {

// The links that narrow a view by one filter (a row of a breakdown, a bar of the chart of days)
// and the chips that widen it again, as plain functions of the view: each keeps the view's other
// filters, its time zone and its typed-text search, and starts the typed texts and the most
// common ones at their first page again, since a cursor of one view means nothing in another.

// The filters a link adds or a chip removes.
enum class ViewFilter { Product, Version, Os, Reason, Days, Search };

// The view narrowed to a product; a version, and the versions compared, belong to the product
// before and go with it.
DashboardView WithProduct(DashboardView view, const std::string& product);
DashboardView WithVersion(DashboardView view, const std::string& version);
DashboardView WithOs(DashboardView view, const std::string& os);
DashboardView WithReason(DashboardView view, int reason);
// The days from `first` to `last` (a bar of the chart), as a custom period.
DashboardView WithDays(DashboardView view, std::int64_t first, std::int64_t last);

// The view without that filter: a custom period goes back to the default one (a link cannot tell
// which named period the days were picked from); without its product a view has no version.
DashboardView Without(DashboardView view, ViewFilter filter);

// The page's address of a view (its filters and search, no paging), ready for an href: its "&"
// need no escape there.
std::string ViewHref(const DashboardView& view);

// One active filter as the page shows it: "Windows: Windows XP", a link to the view without it.
struct FilterChip {
  ViewFilter filter;
  std::string name, value;  // plain text, to be escaped where shown
  std::string href;         // escaped already (ViewHref)
};

// The view's active filters, in the order of the filter form; a named period is no chip (the
// form shows it), a custom one is.
std::vector<FilterChip> FilterChips(const DashboardView& view);

}  // namespace stats
