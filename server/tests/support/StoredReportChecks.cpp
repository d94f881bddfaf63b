/*
 * Checks the stored reports against what clients were told, and the counts tables against the
 * reports, by comparing the results of separate queries. The expectations don't end the test, so
 * one call can show several mismatches. The product name stands for the report in the check for
 * losses and duplicates, so a load has to give each report a product of its own.
 */
#include "StoredReportChecks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>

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
  // Only confirmed products are looked up among the stored ones. A stored report that was never
  // confirmed is no error, since a reply can get lost after the write.
  const auto stored = QueryColumn(database, "SELECT product FROM reports");
  const std::set<std::string> storedSet(stored.begin(), stored.end());
  std::size_t missing = 0;
  for (const std::string& product : confirmed) missing += storedSet.count(product) == 0;
  EXPECT_EQ(missing, 0u) << "confirmed reports missing from the database";
}

namespace {

// A multiset ignores the order in which rows come but still notices one that appears twice.
std::multiset<std::string> Rows(const std::string& database, const std::string& sql) {
  const auto values = QueryColumn(database, sql);
  return std::multiset<std::string>(values.begin(), values.end());
}

}  // namespace

// Both sides of a comparison are read one after the other, so nothing may be stored meanwhile.
void ExpectCountsAgreeWithReports(const std::string& database) {
  const bool sqlite = database.rfind("sqlite:", 0) == 0;
  // The first day of the month of a day number (days since 1970-01-01).
  const std::string monthOfDay =
      sqlite ? "(day - CAST(strftime('%d', day * 86400, 'unixepoch') AS INTEGER) + 1)"
             : "(day - CAST(extract(day FROM DATE '1970-01-01' + day) AS INTEGER) + 1)";
  // Joining the columns lets a whole row compare as one text. A NULL would turn the joined text
  // into NULL, hence -1 for a missing reason.
  EXPECT_EQ(Rows(database,
                 "SELECT product || '|' || day || '|' || reason || '|' || os || '|' || version "
                 "|| '|' || count FROM daily_counts"),
            Rows(database,
                 "SELECT product || '|' || day || '|' || coalesce(reason, -1) || '|' || os || '|' "
                 "|| version || '|' || count(*) FROM reports "
                 "GROUP BY product, day, coalesce(reason, -1), os, version"))
      << "daily_counts";
  // The sum over an empty table is NULL, which coalesce turns into the 0 that count(*) gives.
  EXPECT_EQ(QueryNumber(database, "SELECT coalesce(sum(count), 0) FROM typed_texts"),
            QueryNumber(database, "SELECT count(*) FROM reports WHERE reason = 6"))
      << "typed_texts";
  EXPECT_EQ(
      Rows(database, "SELECT day || '|' || reason || '|' || os || '|' || count FROM daily_totals"),
      Rows(database,
           "SELECT day || '|' || reason || '|' || os || '|' || sum(count) FROM "
           "daily_counts GROUP BY day, reason, os"))
      << "daily_totals";
  // Day 45 is 15 February 1970, so its month is 45 - 15 + 1 = 31, the first of February.
  EXPECT_EQ(Rows(database,
                 "SELECT month || '|' || reason || '|' || os || '|' || count FROM "
                 "monthly_totals"),
            Rows(database, "SELECT " + monthOfDay +
                               " || '|' || reason || '|' || os || '|' || sum(count) FROM "
                               "daily_counts GROUP BY " +
                               monthOfDay + ", reason, os"))
      << "monthly_totals";
}

std::set<std::string> ExpectRecoveredWithoutARestart(const ServerProcess& server,
                                                     std::uint16_t port, int threads, int perThread,
                                                     std::chrono::seconds bound) {
  // The wait comes before the load, which is expected to be confirmed whole and so needs a store
  // that works again.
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
