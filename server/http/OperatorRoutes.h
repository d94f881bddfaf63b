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

// Registers /health, open to everyone: 200 while `healthy()` says the store takes reports, 503
// otherwise.
void AddHealthRoute(RouteTable& routes, std::function<bool()> healthy);

// Registers /metrics. It is not open: once the dashboard sets the table's guard, the guard covers
// it. `snapshot` runs on a worker thread.
void AddMetricsRoute(RouteTable& routes, std::function<MetricsSnapshot()> snapshot);

}  // namespace stats
