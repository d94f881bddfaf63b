#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace stats {

// How a copy of a live SQLite database is taken. Both read one snapshot of the database (a read
// transaction of their own, which in WAL mode never blocks the writer), so the copy holds every
// batch committed before it began and nothing of a batch after, whole.
enum class BackupMethod {
  // The online backup API, a number of pages per step with a pause between steps, all inside
  // the one read transaction (so that a commit of the server between two steps does not make
  // the copy start over).
  Steps,
  // VACUUM INTO: one statement that writes a new, compacted file.
  VacuumInto,
};

struct BackupOptions {
  // VACUUM INTO: under a load of reports it held ingest's rate and p99 latency at least as well
  // as any step size tried, and more evenly (docs/server-benchmarks.md, section 13), and its
  // copy is compacted.
  BackupMethod method = BackupMethod::VacuumInto;
  int pagesPerStep = 4096;
  std::chrono::milliseconds pause{0};
  // Replace an existing output file; without it an existing one is refused.
  bool overwrite = false;
  // Called between steps with the pages copied and the pages in all (Steps only).
  std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// What the copy holds, read back from it after it was written and checked.
struct BackupSummary {
  int schemaVersion = 0;
  std::int64_t reports = 0;
  std::int64_t bytes = 0;
};

// Copies the SQLite database at `path` (never created) to `output`: written to
// "OUTPUT.partial" first, synced, checked with PRAGMA integrity_check, then renamed into place
// (and the folder synced), so that `output` is either a whole, checked copy or not there. The
// copy is a database of its own: a server started on it serves it as it was. Throws
// std::runtime_error saying what failed; the partial file is removed then.
BackupSummary BackupSqlite(const std::string& path, const std::string& output,
                           const BackupOptions& options);

}  // namespace stats
