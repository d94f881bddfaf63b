#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ReportFilter.h"
#include "ReportReader.h"

namespace stats {

// What one request to the page, the API or an export asks to see, read from the URL's query,
// so that a link shows the same view. Keys: product, period (7, 30, 90, 365, all or custom;
// default 30), since and until (YYYY-MM-DD, UTC, for custom; day for a single one), os, reason
// (0..6, or -1 for a text
// that is none of the seven), version (the product's version), product_search (the products
// list: codes containing it), q (typed-text search), after (where the typed-text page starts),
// common_after (where the page of the most common texts starts), tz (the zone of the days, an
// IANA name; ViewZone.h), compare and against (the two versions whose reasons the page compares;
// default the newest and the one before), overlay (overlay=previous: the chart of shares draws
// the period before over the period).
struct DashboardView {
  std::string period = "30";
  std::string timeZone;       // the query's tz, kept for the links; "" for the server's zone
  ReportFilter filter;        // with the period resolved to days
  std::string productSearch;  // at most MaxProductSearch bytes
  std::string search;
  std::optional<TypedTextCursor> after;
  std::optional<CommonTextCursor> commonAfter;
  bool overlayPrevious = false;
  std::string compare, against;  // "" for the default
};

// The longest product search kept; a longer one is cut (at a character's start), since no
// product the program sends is found by more than a part of its code.
constexpr std::size_t MaxProductSearch = 200;

// The periods the form offers, in order, with their labels.
const std::vector<std::pair<std::string, std::string>>& DashboardPeriods();

// Decodes an application/x-www-form-urlencoded query into its pairs, in order ("+" is a blank,
// %XX a byte; a broken escape stays as it is).
std::vector<std::pair<std::string, std::string>> ParseFormQuery(std::string_view query);

// Percent-encodes a value for a query (everything but unreserved characters).
std::string FormEncode(std::string_view value);

// The view of a query; `today` (days since 1970-01-01 UTC) ends the named periods. Values that
// mean nothing (an unknown period, a bad date or reason) are ignored.
DashboardView ParseDashboardView(std::string_view query, std::int64_t today);

// The longest typed-text search taken, in characters (UTF-8 code points): far more than anyone
// types into the search box, and far below what the databases' LIKE takes (SQLite refuses a
// pattern of more than 50,000 bytes).
constexpr std::size_t MaxSearchCharacters = 200;

// Why the query cannot be shown (a search longer than MaxSearchCharacters), for a 400 reply; or
// nullopt.
std::optional<std::string> ViewRefusal(std::string_view query);

// The query of a view's filters (without search and paging): for the export and API links.
std::string FilterQuery(const DashboardView& view);

// The query of the filters and the search (without paging): for the export links, whose reports
// are those of the typed texts shown when a search is set.
std::string ExportQuery(const DashboardView& view);

// The query of the whole view, for the paging links of the typed texts and of the most common ones.
std::string ViewQuery(const DashboardView& view);

// "DAY.ID" and back.
std::string FormatCursor(const TypedTextCursor& cursor);
std::optional<TypedTextCursor> ParseCursor(std::string_view text);
// "COUNT.ID" and back.
std::string FormatCommonCursor(const CommonTextCursor& cursor);
std::optional<CommonTextCursor> ParseCommonCursor(std::string_view text);

}  // namespace stats
