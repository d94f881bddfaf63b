/*
 * Sends made-up requests through the guard that WithMetricsToken puts around the dashboard's own
 * access check. The guard answers with a response to refuse a request and with nothing to let it
 * through. The scrape token counts on the exact path /metrics alone; other requests are left to
 * the dashboard's check.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "AccessGuard.h"
#include "MetricsAccess.h"

namespace stats {
namespace {

const std::string ScrapeToken = "scrape-token-scrape-token-scrape-token";
const std::string DashboardToken = "dashboard-token-dashboard-token-dashboard";

HttpRequest Request(const std::string& path, std::optional<std::string> authorization) {
  HttpRequest request;
  request.method = "GET";
  request.path = path;
  request.target = path;
  request.clientKey = "192.0.2.7";
  // Captures the value by copy, because the function lives on in the returned request after the
  // parameter is gone.
  request.header = [authorization](std::string_view name) -> std::optional<std::string> {
    if (name == "Authorization") return authorization;
    return std::nullopt;
  };
  return request;
}

TEST(MetricsAccess, TheScrapersTokenOpensMetricsAloneAndTheDashboardTokenStillDoes) {
  struct Row {
    const char* name;
    std::string path;
    std::optional<std::string> authorization;
    bool dashboard;  // a dashboard token is set
    int status;      // 0: let through
  };
  // The near misses differ from the right token by one byte more, by a cut after 20 bytes or by
  // the scheme. Without any token the answer depends on the dashboard: 401 if it has a token, 404
  // if it has none.
  const Row rows[] = {
      {"scraper on /metrics", "/metrics", "Bearer " + ScrapeToken, true, 0},
      {"scraper without a dashboard", "/metrics", "Bearer " + ScrapeToken, false, 0},
      {"dashboard token on /metrics", "/metrics", "Bearer " + DashboardToken, true, 0},
      {"scraper on the page", "/", "Bearer " + ScrapeToken, true, 401},
      {"scraper on the API", "/api/summary", "Bearer " + ScrapeToken, true, 401},
      {"scraper on a longer path", "/metrics/x", "Bearer " + ScrapeToken, true, 401},
      {"wrong token", "/metrics", "Bearer " + ScrapeToken + "x", true, 401},
      {"a prefix of the token", "/metrics", "Bearer " + ScrapeToken.substr(0, 20), true, 401},
      {"another scheme", "/metrics", "Basic " + ScrapeToken, true, 401},
      {"no token", "/metrics", std::nullopt, true, 401},
      {"no token, no dashboard", "/metrics", std::nullopt, false, 404},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AccessSettings settings;
    if (row.dashboard) settings.token = DashboardToken;
    auto access = std::make_shared<DashboardAccess>(settings);
    const RouteGuard guard = WithMetricsToken(
        [access](const HttpRequest& request) { return access->Check(request); }, ScrapeToken);
    const std::optional<HttpResponse> answer = guard(Request(row.path, row.authorization));
    EXPECT_EQ(answer ? answer->status : 0, row.status);
    // Asks the token check alone. With the dashboard token on /metrics the guard lets the request
    // through but this is false, as the dashboard's check opened it.
    EXPECT_EQ(MetricsTokenAdmits(Request(row.path, row.authorization), ScrapeToken),
              row.status == 0 && row.authorization == "Bearer " + ScrapeToken);
  }
}

}  // namespace
}  // namespace stats
