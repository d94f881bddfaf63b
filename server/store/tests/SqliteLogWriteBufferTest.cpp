#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "SqliteDatabase.h"
#include "SqliteLogWriteBuffer.h"

namespace stats::testing {
namespace {

// Transactions through the gathering VFS under synchronous=FULL, from one row to more than the
// 8 MiB it gathers at most and far more than the 128 KiB the default VFS writes in one call:
// after each commit a connection of the default VFS reads every row, the file is whole, and the
// rows are there again after the writer's connection closed without a checkpoint.
TEST(SqliteLogWriteBuffer, EveryCommitIsInTheLogForOtherConnectionsWhateverItsSize) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("log-write-buffer-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "log.db").string();
  SqliteOpenOptions options;
  options.vfs = LogWriteBufferVfs();
  std::optional<SqliteDatabase> writer(std::in_place, path, options);
  // No checkpoint by the writer: every committed page stays in the log, which the reader must
  // find there.
  writer->Exec(
      "PRAGMA wal_autocheckpoint = 0; CREATE TABLE rows (id INTEGER PRIMARY KEY, text TEXT)");
  SqliteDatabase reader(path, ExistingDatabaseOptions());
  const auto one = [&](const char* sql) {
    SqliteStatement statement(reader, sql);
    statement.Step();
    return std::string(statement.ColumnText(0));
  };
  std::optional<SqliteStatement> insert(std::in_place, *writer,
                                        "INSERT INTO rows (text) VALUES (?)");
  const std::string text(1000, 'x');
  std::int64_t stored = 0;
  for (const int rows : {1, 3, 150, 12000}) {
    SCOPED_TRACE(rows);
    writer->Exec("BEGIN IMMEDIATE");
    for (int i = 0; i < rows; ++i) {
      insert->BindText(1, text);
      insert->Run();
    }
    writer->Exec("COMMIT");
    stored += rows;
    EXPECT_EQ(one("SELECT count(*) FROM rows"), std::to_string(stored));
    EXPECT_EQ(one("SELECT count(*) FROM rows WHERE length(text) = 1000"), std::to_string(stored));
  }
  EXPECT_EQ(one("PRAGMA integrity_check"), "ok");
  EXPECT_GT(std::filesystem::file_size(path + "-wal"), 12000u * 1000u);
  // Closed with the reader still open, so that the log is not checkpointed away.
  insert.reset();
  writer.reset();
  EXPECT_EQ(one("SELECT count(*) FROM rows"), std::to_string(stored));
  EXPECT_EQ(one("PRAGMA integrity_check"), "ok");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace stats::testing
