#pragma once

#include <memory>
#include <string>

#include "ReportStore.h"
#include "SqliteDatabase.h"

namespace stats {

// ReportStore on one SQLite file: WAL, synchronous FULL unless told otherwise, a busy timeout
// for locks of other processes, and the statements prepared once. Each batch is one
// BEGIN IMMEDIATE transaction, so a batch is stored whole or not at all; when its COMMIT returns
// under synchronous=FULL, the batch survives a crash of the process and a power cut.
class SqliteReportStore : public ReportStore {
 public:
  // Opens or creates the file and applies the migrations. Throws std::runtime_error.
  SqliteReportStore(const std::string& path, const StoreOptions& options);
  ~SqliteReportStore() override;

  void StoreBatch(const std::vector<IngestReport>& reports) override;
  std::int64_t DeleteBefore(std::int64_t day) override;
  std::int64_t PurgeProduct(const std::string& product,
                            std::optional<std::int64_t> untilDay) override;
  bool Ping() override;

 private:
  struct Statements;

  template <typename Work>
  auto InTransaction(const char* what, Work work);
  // Inserts the reports and adds them to the counts and texts; inside a transaction.
  void WriteReports(const std::vector<IngestReport>& reports);

  SqliteDatabase db_;
  std::unique_ptr<Statements> statements_;
};

// Brings the schema of `db` to the newest migration in one transaction; a no-op when it is
// there. Throws std::runtime_error when the file's schema is newer than this program knows.
void MigrateSqlite(SqliteDatabase& db);

}  // namespace stats
