/*
 * Declares the dashboard's command-line flags and turns their parsed values into routes, a guard
 * and, if asked for, a listener. AddDashboardFlags binds each flag to a field of one
 * DashboardOptions, so InstallDashboard has to run after the parse has filled that object.
 * InstallDashboard passes the token, which ReadTokenFile trims, to a single DashboardAccess. The
 * ingest table is guarded by that object in both layouts, and a separate dashboard table shares
 * it.
 */
#include "DashboardOptions.h"

#include <fstream>
#include <stdexcept>

#include "DashboardRoutes.h"
#include "ListenAddress.h"

namespace stats {

void AddDashboardFlags(CLI::App& serve, DashboardOptions& options) {
  serve
      .add_option("--dashboard-listen", options.listen,
                  "Serve the summary page, API and exports on this HOST:PORT of their own "
                  "(default: on the --listen addresses, at /)")
      ->envname("UNINSTALL_STATS_DASHBOARD_LISTEN");
  serve
      .add_option("--dashboard-token-file", options.tokenFile,
                  "A file holding the token that the page, API, exports and /metrics need "
                  "(Authorization: Bearer TOKEN, or the login form). Without it they answer "
                  "only on loopback listeners")
      ->envname("UNINSTALL_STATS_DASHBOARD_TOKEN_FILE");
  // capture_default_str takes the default for the help text from the field's value at this moment,
  // so the struct's 2 has to be in place before this call. The range is checked during the parse
  // only; InstallDashboard passes the number on as it is.
  serve
      .add_option("--dashboard-threads", options.threads,
                  "Threads of the dashboard's own that read the page, the API and the exports, "
                  "apart from the threads that answer ingest and /health")
      ->check(CLI::Range(std::size_t{1}, std::size_t{64}))
      ->capture_default_str()
      ->envname("UNINSTALL_STATS_DASHBOARD_THREADS");
  serve
      .add_option("--dashboard-queue", options.waiting,
                  "Page, API and export requests that may wait for a dashboard thread; the next "
                  "one gets 503 with Retry-After")
      ->check(CLI::Range(std::size_t{0}, std::size_t{10000}))
      ->capture_default_str()
      ->envname("UNINSTALL_STATS_DASHBOARD_QUEUE");
}

std::string ReadTokenFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the dashboard token file " + path);
  std::string token;
  std::getline(in, token);
  // getline stops at "\n" alone, so the first line of a file with Windows line ends still carries
  // a "\r", which has to go too.
  const auto first = token.find_first_not_of(" \t\r");
  const auto last = token.find_last_not_of(" \t\r");
  // A line of nothing but blanks gives npos and so an empty token, refused below. For " ab\r",
  // first is 1 and last is 2, which keeps 2 characters.
  token = first == std::string::npos ? "" : token.substr(first, last - first + 1);
  if (token.empty())
    throw std::runtime_error("the dashboard token file " + path + " holds no token");
  return token;
}

void InstallDashboard(const DashboardOptions& options, const std::string& database,
                      std::vector<ListenerConfig>& listeners,
                      const std::shared_ptr<RouteTable>& ingestRoutes,
                      const std::function<void(const std::string&)>& log) {
  // Read before any table or listener is touched, so a bad token file throws with both unchanged.
  const std::string token = options.tokenFile.empty() ? "" : ReadTokenFile(options.tokenFile);
  auto access = std::make_shared<DashboardAccess>(token);
  DashboardSettings settings;
  settings.database = database;
  settings.access = access;
  settings.log = log;
  settings.threads = options.threads;
  settings.waiting = options.waiting;

  // The addresses themselves are in the server's "listening on" line, with the ports it bound.
  std::string where;
  if (options.listen.empty()) {
    AddDashboardRoutes(*ingestRoutes, settings);
    where = "/ on the --listen addresses";
  } else {
    auto routes = std::make_shared<RouteTable>();
    AddDashboardRoutes(*routes, settings);
    // This table gets no dashboard pages, but its routes that are not marked open still need the
    // same access check.
    GuardRoutes(*ingestRoutes, access);
    // A bad address throws here, before anything is appended, though the ingest table already has
    // its guard.
    listeners.push_back(ListenerConfig{ParseListenAddress(options.listen), routes});
    where = "/ on its own listener " + options.listen;
  }
  if (access->TokenRequired()) {
    log("dashboard at " + where + " (token from " + options.tokenFile + ")");
  } else {
    log("dashboard at " + where +
        ": no --dashboard-token-file, so the page, API, exports and "
        "/metrics answer only on loopback listeners");
  }
}

}  // namespace stats
