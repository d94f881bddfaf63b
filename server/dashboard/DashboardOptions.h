#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HttpServer.h"
#include "RouteTable.h"

namespace stats {

// The dashboard's settings of `serve`.
struct DashboardOptions {
  std::string listen;        // empty: on the ingest listeners
  std::string tokenFile;     // empty: no token, loopback listeners only
  std::size_t threads = 2;   // the dashboard's own reading threads
  std::size_t waiting = 32;  // requests that may wait for one of them
};

// Adds --dashboard-listen, --dashboard-token-file, --dashboard-threads and --dashboard-queue (with
// their environment variables) to `serve`. The options object must outlive the parse.
void AddDashboardFlags(CLI::App& serve, DashboardOptions& options);

// Sets the dashboard up before the server starts: reads the token file, registers the routes
// on `ingestRoutes` (the table every ingest listener shares) or, with a listen address, on a
// listener of its own appended to `listeners`, and guards every table. Logs where the page is
// and whether a token is needed. Throws std::runtime_error for an unreadable or empty token file
// and std::invalid_argument for a bad listen address.
void InstallDashboard(const DashboardOptions& options, const std::string& database,
                      std::vector<ListenerConfig>& listeners,
                      const std::shared_ptr<RouteTable>& ingestRoutes,
                      const std::function<void(const std::string&)>& log);

// The token in a token file: its first line without surrounding blanks. Throws
// std::runtime_error when the file cannot be read or holds no token.
std::string ReadTokenFile(const std::string& path);

}  // namespace stats
