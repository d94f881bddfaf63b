#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AccessGuard.h"
#include "LogPriority.h"
#include "ReaderPool.h"
#include "RouteTable.h"
#include "TimeZone.h"

namespace stats {

struct DashboardSettings {
  std::string database;
  std::shared_ptr<DashboardAccess> access;
  // Days since 1970-01-01 now, in the zone of the request; a test may fix it (empty: the
  // system clock's).
  std::function<std::int64_t()> today;
  // The zone of the days when the query names none (--time-zone); nullptr: UTC.
  std::shared_ptr<const TimeZone> timeZone;
  // Logs a failed read (one line, without the request's data).
  EventLogger log;
  // The dashboard's own threads for the page, the API and an export's first piece, and how many
  // requests may wait for one before the next gets 503 with Retry-After.
  // The wall clock in Unix milliseconds for the share links' expiry; a test may fix it (empty:
  // the system clock's).
  std::function<std::int64_t()> shareNowMs;
  std::size_t threads = 2;
  std::size_t waiting = 32;
};

// Registers the dashboard on a listener's table: / (the page), /api/summary, /export.csv,
// /export.json, /export/counts.csv, /export/counts.json, /s/TOKEN (a share link), /login,
// /logout, /dashboard.css, /dashboard.js; and sets the table's guard to the
// access rule, which then covers every route not marked open (/metrics among them). The page, the
// API and the exports run the guard themselves and then read on the dashboard's own threads
// (`threads`, with at most `waiting` requests queued), so that they never hold up the server's
// workers; only the chunks of an export's body are read on the server's workers, a piece of
// bounded size each.
void AddDashboardRoutes(RouteTable& routes, const DashboardSettings& settings);

// Only the guard, for a listener that serves no dashboard but has guarded routes (/metrics on
// the ingest listener when the dashboard has a listener of its own).
void GuardRoutes(RouteTable& routes, std::shared_ptr<DashboardAccess> access);

// Days since 1970-01-01 UTC of the system clock.
std::int64_t UtcToday();

// The same in `zone` (nullptr: UTC), as the store counts days (CountedDayOfMs).
std::int64_t TodayIn(const std::shared_ptr<const TimeZone>& zone);

}  // namespace stats
