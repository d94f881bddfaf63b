#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "RouteTable.h"
#include "WriterMetrics.h"

namespace stats {

// Everything /metrics shows, gathered at the moment of the scrape.
struct MetricsSnapshot {
  WriterMetrics writer;
  bool storeHealthy = true;
  std::vector<std::pair<int, std::uint64_t>> responsesByStatus;
  std::uint64_t refusedConnections = 0;
  std::uint64_t handlerExceptions = 0;
  std::size_t openConnections = 0;
};

// The Prometheus text exposition format (version 0.0.4) of a snapshot.
std::string RenderMetrics(const MetricsSnapshot& snapshot);

// What /health answers: 200 "healthy" while the store takes reports, 503 saying why otherwise
// (with `cause`, when known, after the general line).
HttpResponse HealthResponse(bool healthy, std::string cause = {});

// Registers /health, open to everyone, as an asynchronous route: `healthy()` and `trouble()` (the
// cause of an outage, when set) run on an io thread, so they must answer at once (the writer's
// state behind a short lock), and the reply never waits for a worker thread.
void AddHealthRoute(RouteTable& routes, std::function<bool()> healthy,
                    std::function<std::string()> trouble = {});

// Registers /metrics. It is not open: once the dashboard sets the table's guard, the guard covers
// it. `snapshot` runs on a worker thread.
void AddMetricsRoute(RouteTable& routes, std::function<MetricsSnapshot()> snapshot);

}  // namespace stats
