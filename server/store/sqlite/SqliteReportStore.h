#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReportStore.h"
#include "SqliteCheckpointer.h"
#include "SqliteDatabase.h"

namespace stats {

// ReportStore on one SQLite file: WAL, synchronous FULL unless told otherwise, a busy timeout
// for locks of other processes, and the statements prepared once a connection. Each batch is
// one BEGIN IMMEDIATE transaction, so a batch is stored whole or not at all; when its COMMIT
// returns under synchronous=FULL, the batch survives a crash of the process and a power cut.
// After an I/O error or a read-only file the connection is closed (so that it holds no file
// of a file system that is being repaired) and the next call opens the file again.
class SqliteReportStore : public ReportStore {
 public:
  // Opens or creates the file and applies the migrations. Throws std::runtime_error.
  SqliteReportStore(const std::string& path, const StoreOptions& options);
  ~SqliteReportStore() override;

  void StoreBatch(const std::vector<IngestReport>& reports) override;
  std::int64_t DeleteBefore(std::int64_t day) override;
  std::int64_t PurgeProduct(const std::string& product,
                            std::optional<std::int64_t> untilDay) override;
  std::int64_t CountReports(const RedecodeFilter& filter) override;
  std::vector<StoredRawReport> ReadRawReports(const RedecodeFilter& filter, std::int64_t afterId,
                                              std::size_t limit) override;
  void WriteRedecoded(const std::vector<RedecodedReport>& reports) override;
  bool Ping() override;
  // When the log has grown past StoreOptions::sqliteWalTruncateBytes: a checkpoint that
  // truncates it, which gives up at once (leaving the log as it is, for the next quiet moment)
  // while a reader still needs it. Looks at the log at most once a second.
  void Tidy() override;

 private:
  struct Statements;

  // Opens the file, applies the migrations and prepares the statements. Throws
  // std::runtime_error (SqliteError among them).
  void Open();
  void Close();
  template <typename Work>
  auto InTransaction(const char* what, Work work);
  // Inserts the reports and adds them to the counts and texts; inside a transaction.
  void WriteReports(const std::vector<IngestReport>& reports);
  // Runs each DELETE with the parameters that `bind` sets; how many rows the first one deleted.
  // Inside a transaction.
  std::int64_t DeleteRows(const std::vector<std::string>& statements,
                          const std::function<void(SqliteStatement&)>& bind);

  std::string path_;
  SqliteOpenOptions openOptions_;
  // Before the connection: it watches each connection's commits from its opening on.
  std::unique_ptr<SqliteCheckpointer> checkpointer_;
  // Empty after a failure that gave the connection up, until the next call opens it again.
  std::optional<SqliteDatabase> db_;
  std::unique_ptr<Statements> statements_;
  std::int64_t journalSizeLimit_;
  std::int64_t walTruncateBytes_;
  std::chrono::steady_clock::time_point nextTidy_{};
};

// Whether a SQLite error (extended result code) leaves a connection that should be given up
// and opened again: an I/O error or a file that turned read-only may be repaired under the
// server (the file system mounted again, the file replaced), which only a new connection sees.
// A full disk, a busy lock or a constraint leave the connection as good as it was.
bool SqliteErrorNeedsNewConnection(int code);

// Brings the schema of `db` to the newest migration in one transaction; a no-op when it is
// there. Throws std::runtime_error when the file's schema is newer than this program knows.
void MigrateSqlite(SqliteDatabase& db);

}  // namespace stats
