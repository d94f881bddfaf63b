#pragma once

#include <string>
#include <string_view>

#include "HttpTypes.h"

namespace stats {

// The path a scraper reads, and the only one its token opens.
constexpr std::string_view MetricsPath = "/metrics";

// True when `request` asks for /metrics with `Authorization: Bearer TOKEN` and TOKEN is `token`
// (compared in constant time). A scraper's token opens nothing else: not the page, the API or
// the exports, whatever it says.
bool MetricsTokenAdmits(const HttpRequest& request, std::string_view token);

// A table's guard with /metrics open to the scraper's token as well: a request that
// MetricsTokenAdmits goes through; every other (a wrong scraper token among them, which the
// dashboard's guard then throttles like any wrong token) is left to `inner`. The Host check of
// --dashboard-host is not applied to the scraper, which sends no cookie for a rebound name to
// carry and usually scrapes by address.
RouteGuard WithMetricsToken(RouteGuard inner, std::string token);

}  // namespace stats
