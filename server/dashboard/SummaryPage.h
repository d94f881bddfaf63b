#pragma once

#include <string>
#include <string_view>

#include "DashboardSummary.h"

namespace stats {

// The summary page: the filter form (a GET form, so the view lives in the URL), the products
// with their trend, the charts with their numbers, reason by Windows version, the typed texts
// with search and paging, and links to the exports and the API of the same view. An empty
// database gets the steps that point the program at this server instead.
std::string SummaryPage(const DashboardSummary& summary);

// The login form (also the body of a 401 for a browser), with `error` (plain text) above the note
// after a wrong token or link; empty: none.
std::string LoginPage(std::string_view error);

// The Content-Security-Policy of the summary page and the login form: nothing but the style
// sheet and the script (DashboardAssets.h) from this server, no inline script, no framing, forms
// posted back here only.
constexpr std::string_view PageSecurityPolicy =
    "default-src 'none'; style-src 'self'; script-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";

}  // namespace stats
