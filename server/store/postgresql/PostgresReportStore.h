#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "PgConnection.h"
#include "ReportStore.h"

namespace stats {

// ReportStore on a PostgreSQL database. Each batch is one statement (the reports, then their
// daily_counts and typed_texts upserts in a sorted key order), so it commits whole or not at all,
// and several servers writing to one database keep the counts right without waiting on each
// other in a cycle. After the connection breaks (the server restarted, the backend was
// terminated), the failing call throws StoreUnavailable and the next one connects again.
class PostgresReportStore : public ReportStore {
 public:
  // Connects and applies the migrations. Throws std::runtime_error.
  explicit PostgresReportStore(const std::string& uri);

  void StoreBatch(const std::vector<IngestReport>& reports) override;
  std::int64_t DeleteBefore(std::int64_t day) override;
  std::int64_t PurgeProduct(const std::string& product,
                            std::optional<std::int64_t> untilDay) override;
  std::int64_t CountReports(const RedecodeFilter& filter) override;
  std::vector<StoredRawReport> ReadRawReports(const RedecodeFilter& filter, std::int64_t afterId,
                                              std::size_t limit) override;
  void WriteRedecoded(const std::vector<RedecodedReport>& reports) override;
  bool Ping() override;
  StoreMetrics Metrics() const override;

 private:
  // The open connection, connecting again first when the last one broke, but not before the
  // pause after a failed attempt is over (ReconnectPause.h): until then it fails at once. Throws
  // StoreUnavailable.
  PgConnection& Connection();
  // Runs `sql`, prepared once a connection when `prepared` (only the batch statement is); throws
  // StoreUnavailable that says what could not be done.
  PgResult Run(const char* what, const std::string& sql, const std::vector<PgParam>& params,
               bool prepared = false);

  PgConnection connection_;
  // Set when a statement found the connection broken, though libpq may not know it yet.
  bool lost_ = false;
  // The connection generation on which the batch statement is prepared (0: none).
  std::uint64_t preparedGeneration_ = 0;
  // Failed connection attempts in a row, the moment the next may be made and what the last said.
  std::uint32_t failedConnects_ = 0;
  std::chrono::steady_clock::time_point nextConnect_{};
  std::string connectFailure_;
  std::uint64_t connectAttempts_ = 0;
  std::minstd_rand jitter_;
};

// Brings the schema to the newest migration in one transaction, under an advisory lock so that
// servers starting at the same moment apply each step once. Throws std::runtime_error.
void MigratePostgresql(PgConnection& connection);

}  // namespace stats
