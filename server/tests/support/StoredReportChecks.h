#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "ServerProcess.h"

namespace stats::testing {

// Each of `confirmed` (products whose report got the confirming reply) is in the database, and
// no product is stored twice.
void ExpectEveryConfirmedStoredOnce(const std::string& database,
                                    const std::set<std::string>& confirmed);

// The counts tables agree with the reports they count: daily_counts with the reports by
// product, day, reason (-1 for none of the seven) and OS; the typed texts' counts with the
// reports of reason Other; daily_totals and monthly_totals with the sums of daily_counts over
// the products (by day, and by month of the day's first). Each mismatch names its table.
void ExpectCountsAgreeWithReports(const std::string& database);

// After an outage of the store has ended: /health on `port` turns 200 by itself within `bound`,
// a load of `threads` clients sending `perThread` reports each ("after-...") is confirmed whole,
// and the outage has had one log line where it began and one where it ended, however many
// reports it refused. The products the load confirmed.
std::set<std::string> ExpectRecoveredWithoutARestart(const ServerProcess& server,
                                                     std::uint16_t port, int threads, int perThread,
                                                     std::chrono::seconds bound);

}  // namespace stats::testing
