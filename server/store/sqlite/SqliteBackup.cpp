/*
 * Takes a backup of a live SQLite database into a neighbouring partial file and gives it the
 * requested name only once it has passed its checks. The entry point refuses unsuitable paths,
 * then copies through one of two routes: a single VACUUM statement, or the backup API stepped
 * inside a read transaction. Either way the result is reopened, verified and counted, then synced,
 * renamed, and its folder synced. That order matters, because the rename is what publishes the
 * copy.
 */
#include "SqliteBackup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "SqliteDatabase.h"

namespace stats {

namespace {

// fsync of a file or a folder, so that the copy and its name survive a power cut once the
// command has said it is done.
void SyncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  const int synced = ::fsync(fd);
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (synced != 0) throw std::runtime_error("cannot sync " + path + ": " + std::strerror(error));
}

// Expects the caller to have a read transaction open on the source for the whole loop.
void CopyInSteps(SqliteDatabase& source, const std::string& target, const BackupOptions& options) {
  sqlite3* destination = nullptr;
  if (sqlite3_open_v2(target.c_str(), &destination,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the message and has to be closed;
    // it is null only when memory ran out.
    const std::string detail = destination ? sqlite3_errmsg(destination) : "out of memory";
    sqlite3_close(destination);
    throw std::runtime_error("cannot create " + target + ": " + detail);
  }
  sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source.Handle(), "main");
  if (!backup) {
    const std::string detail = sqlite3_errmsg(destination);
    sqlite3_close(destination);
    throw std::runtime_error("cannot start the copy into " + target + ": " + detail);
  }
  int code = SQLITE_OK;
  while (true) {
    // Zero or a negative page count becomes -1, which copies everything in one step. With 4096, a
    // database of 10,000 pages takes three steps, reporting 4096, 8192 and 10,000 pages done.
    code = sqlite3_backup_step(backup, options.pagesPerStep > 0 ? options.pagesPerStep : -1);
    if (options.progress) {
      const int total = sqlite3_backup_pagecount(backup);
      options.progress(total - sqlite3_backup_remaining(backup), total);
    }
    if (code == SQLITE_DONE) break;
    // The source is read inside our own read transaction, so neither the server's commits nor
    // its checkpoints can make a step busy; any other code is a failure.
    if (code != SQLITE_OK) break;
    if (options.pause.count() > 0) std::this_thread::sleep_for(options.pause);
  }
  sqlite3_backup_finish(backup);
  // Finishing the backup leaves its error on the destination connection, so the message is read
  // after that and before the close.
  const std::string detail = sqlite3_errmsg(destination);
  const int closed = sqlite3_close(destination);
  if (code != SQLITE_DONE) {
    throw std::runtime_error("cannot copy into " + target + ": " + sqlite3_errstr(code) + " (" +
                             detail + ")");
  }
  if (closed != SQLITE_OK) throw std::runtime_error("cannot close " + target);
}

void CopyWithVacuum(SqliteDatabase& source, const std::string& target) {
  // The path is bound as a value, so quotes in it need no escaping. VACUUM fails inside a
  // transaction, which is why this route has no BEGIN.
  SqliteStatement vacuum(source, "VACUUM INTO ?");
  vacuum.BindText(1, target);
  vacuum.Run();
}

// Reads through a new connection to the finished file, and leaves the byte count to the caller.
BackupSummary CheckCopy(const std::string& target) {
  SqliteOpenOptions options;
  options.create = false;
  SqliteDatabase copy(target, options);
  BackupSummary summary;
  {
    SqliteStatement check(copy, "PRAGMA integrity_check");
    std::string verdict;
    // A sound database gives the single row "ok"; otherwise each problem is a row, and they are
    // joined into one message.
    while (check.Step()) {
      if (!verdict.empty()) verdict += "; ";
      verdict += check.ColumnText(0);
    }
    if (verdict != "ok") throw std::runtime_error("the copy " + target + " is damaged: " + verdict);
  }
  {
    // max over an empty table is NULL, which coalesce turns into 0.
    SqliteStatement version(copy, "SELECT coalesce(max(version), 0) FROM schema_version");
    if (version.Step()) summary.schemaVersion = static_cast<int>(version.ColumnInt(0));
  }
  {
    SqliteStatement count(copy, "SELECT count(*) FROM reports");
    if (count.Step()) summary.reports = count.ColumnInt(0);
  }
  return summary;
}

}  // namespace

BackupSummary BackupSqlite(const std::string& path, const std::string& output,
                           const BackupOptions& options) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!options.overwrite && fs::exists(output, error)) {
    throw std::runtime_error(output +
                             " is there already; give another --output, or --force to "
                             "replace it");
  }
  if (!fs::exists(path, error)) throw std::runtime_error("there is no SQLite database " + path);
  const std::string partial = output + ".partial";
  // A partial file is what an earlier run left when it was killed; it was never a backup.
  fs::remove(partial, error);
  try {
    SqliteOpenOptions sourceOptions;
    sourceOptions.create = false;
    SqliteDatabase source(path, sourceOptions);
    if (options.method == BackupMethod::VacuumInto) {
      CopyWithVacuum(source, partial);
    } else {
      // The read transaction is started by the first read and pins the snapshot that every step
      // copies from.
      source.Exec("BEGIN");
      {
        SqliteStatement start(source, "SELECT count(*) FROM sqlite_schema");
        start.Step();
      }
      CopyInSteps(source, partial, options);
      source.Exec("COMMIT");
    }
    BackupSummary summary = CheckCopy(partial);
    SyncPath(partial, false);
    // Both names share a folder, so the rename replaces an older backup in one move; until then
    // that backup is untouched.
    fs::rename(partial, output);
    // A bare "backup.db" has an empty parent path; made absolute from /data, it gives "/data".
    const fs::path folder = fs::absolute(output).parent_path();
    SyncPath(folder.string(), true);
    summary.bytes = static_cast<std::int64_t>(fs::file_size(output));
    return summary;
  } catch (const std::exception& failure) {
    // The error_code overload keeps a failed removal from throwing over the original failure.
    fs::remove(partial, error);
    throw std::runtime_error(failure.what());
  }
}

}  // namespace stats
