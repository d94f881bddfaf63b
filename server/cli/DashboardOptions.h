#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessGuard.h"
#include "HttpServer.h"
#include "LogPriority.h"
#include "RouteTable.h"

namespace stats {

// The dashboard's settings of `serve`.
struct DashboardOptions {
  std::string listen;              // empty: on the ingest listeners
  std::string tokenFile;           // empty: no token, so no dashboard
  std::vector<std::string> hosts;  // --dashboard-host; empty: any Host
  int sessionDays = DefaultSessionDays;
  std::string signInLinkFile;    // empty: no sign-in link is made
  std::size_t threads = 2;       // the dashboard's own reading threads
  std::size_t waiting = 32;      // requests that may wait for one of them
  std::string timeZone = "UTC";  // the zone of the page's days (IANA), unless tz= names one
};

// A token shorter than this is refused at start: it could be guessed.
constexpr std::size_t MinimumTokenLength = 32;

// Adds --dashboard-listen, --dashboard-token-file, --dashboard-host, --session-days,
// --sign-in-link-file, --dashboard-threads, --dashboard-queue and --time-zone (with their
// environment variables) to `serve`. The options object must outlive the parse.
void AddDashboardFlags(CLI::App& serve, DashboardOptions& options);

// What InstallDashboard set up, for WriteSignInLink once the server listens.
struct InstalledDashboard {
  std::shared_ptr<DashboardAccess> access;
  std::size_t listener = 0;  // the index in `listeners` of the one the page is on
};

// Sets the dashboard up before the server starts: reads the token file, registers the routes
// on `ingestRoutes` (the table every ingest listener shares) or, with a listen address, on a
// listener of its own appended to `listeners`, and guards every table. Without a token no
// dashboard route is registered, and the guard answers every guarded path (/metrics among them)
// 404 saying how to set one. Logs where the page is, or that there is none. Throws
// std::runtime_error for an unreadable, empty or short token file (or a sign-in link asked for
// without a token) and ListenAddressError for a bad listen address.
InstalledDashboard InstallDashboard(const DashboardOptions& options, const std::string& database,
                                    std::vector<ListenerConfig>& listeners,
                                    const std::shared_ptr<RouteTable>& ingestRoutes,
                                    const EventLogger& log);

// Once the server listens (`bound` as HttpServer::BoundAddresses gives them): with
// --sign-in-link-file, writes a new one-use sign-in link there (mode 0600; the link, not the
// token) and logs where it is. Throws std::runtime_error when the file cannot be written.
void WriteSignInLink(const DashboardOptions& options, const InstalledDashboard& dashboard,
                     const std::vector<ListenAddress>& bound, const EventLogger& log);

// The token in a token file: its first line without surrounding blanks. Throws
// std::runtime_error when the file cannot be read, holds no token, or one shorter than
// MinimumTokenLength; the message says how to make one and names the file as `what`.
std::string ReadTokenFile(const std::string& path,
                          const std::string& what = "dashboard token file");

}  // namespace stats
