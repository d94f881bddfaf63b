#include "StoredReportChecks.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "ReportLoad.h"
#include "StoredData.h"
#include "Waiting.h"

namespace stats::testing {

void ExpectEveryConfirmedStoredOnce(const std::string& database,
                                    const std::set<std::string>& confirmed) {
  EXPECT_TRUE(
      QueryColumn(database, "SELECT product FROM reports GROUP BY product HAVING count(*) > 1")
          .empty())
      << "a report was stored twice";
  const auto stored = QueryColumn(database, "SELECT product FROM reports");
  const std::set<std::string> storedSet(stored.begin(), stored.end());
  std::size_t missing = 0;
  for (const std::string& product : confirmed) missing += storedSet.count(product) == 0;
  EXPECT_EQ(missing, 0u) << "confirmed reports missing from the database";
}

std::set<std::string> ExpectRecoveredWithoutARestart(const ServerProcess& server,
                                                     std::uint16_t port, int threads, int perThread,
                                                     std::chrono::seconds bound) {
  EXPECT_TRUE(WaitUntil([&] { return HealthStatus(port) == 200; }, bound))
      << "the server did not recover:\n"
      << server.Log();
  ReportLoad after(port, "after", threads, perThread);
  after.Join();
  EXPECT_EQ(after.ConfirmedCount(), static_cast<std::size_t>(threads) * perThread) << server.Log();
  EXPECT_EQ(server.CountLines("cannot store reports"), 1u) << server.Log();
  EXPECT_EQ(server.CountLines("storing reports again"), 1u) << server.Log();
  return after.Confirmed();
}

}  // namespace stats::testing
