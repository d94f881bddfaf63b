#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AccessGuard.h"
#include "ReaderPool.h"
#include "RouteTable.h"

namespace stats {

struct DashboardSettings {
  std::string database;
  std::shared_ptr<DashboardAccess> access;
  // Days since 1970-01-01 UTC now; a test may fix it.
  std::function<std::int64_t()> today;
  // Logs a failed read (one line, without the request's data).
  std::function<void(const std::string&)> log;
};

// Registers the dashboard on a listener's table: / (the page), /api/summary, /export.csv,
// /export.json, /login, /logout, /dashboard.css, /dashboard.js; and sets the table's guard to the
// access rule, which then covers every route not marked open (/metrics among them).
void AddDashboardRoutes(RouteTable& routes, const DashboardSettings& settings);

// Only the guard, for a listener that serves no dashboard but has guarded routes (/metrics on
// the ingest listener when the dashboard has a listener of its own).
void GuardRoutes(RouteTable& routes, std::shared_ptr<DashboardAccess> access);

// Days since 1970-01-01 UTC of the system clock.
std::int64_t UtcToday();

}  // namespace stats
