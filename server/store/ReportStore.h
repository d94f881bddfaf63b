#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DiskFloor.h"
#include "IngestReport.h"
#include "RedecodeRows.h"
#include "WriterMetrics.h"

namespace stats {

// The database cannot take a write now (locked, read-only, disk full, server down). Nothing of the
// write that threw is stored; the store tries again on its next call.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One connection's worth of writing. Not thread-safe: one thread uses one ReportStore.
class ReportStore {
 public:
  virtual ~ReportStore() = default;
  // Stores every report and updates daily_counts and typed_texts, all in one transaction; returns
  // once it has committed. Throws StoreUnavailable when the database cannot take it (nothing of
  // the batch is then stored). Reconnects by itself on the next call after an outage.
  virtual void StoreBatch(const std::vector<IngestReport>& reports) = 0;
  // Deletes reports (and their days' counts and texts) before `day` (days since 1970-01-01 UTC),
  // in one transaction; returns how many reports. Throws StoreUnavailable.
  virtual std::int64_t DeleteBefore(std::int64_t day) = 0;
  // Deletes one product's reports, counts and texts up to and including `untilDay` (all if
  // nullopt), in one transaction; returns how many reports. Throws StoreUnavailable.
  virtual std::int64_t PurgeProduct(const std::string& product,
                                    std::optional<std::int64_t> untilDay) = 0;
  // True when the database answers and would take a write now (for /health).
  virtual bool Ping() = 0;
  // Why writes are refused now, when that is known without touching the database (its disk is
  // below the free-space floor); nullopt otherwise. Cheap: the writer asks before it waits idle.
  virtual std::optional<std::string> Refusal() { return std::nullopt; }
  // Housekeeping for a quiet moment (the writer calls it when no report waits): SQLite truncates
  // a log that has grown. Quick when there is nothing to do; never throws (what fails here
  // fails the next batch too, which reports it).
  virtual void Tidy() {}
  // What /metrics shows of the store; cheap, asked by the writer after each batch and probe.
  virtual StoreMetrics Metrics() const { return {}; }

  // For `redecode`: how many reports match, and the next `limit` of them after `afterId` in id
  // order, with their raw bytes.
  // A store that does not keep reports of its own (a test's) refuses with StoreUnavailable.
  virtual std::int64_t CountReports(const RedecodeFilter& filter);
  virtual std::vector<StoredRawReport> ReadRawReports(const RedecodeFilter& filter,
                                                      std::int64_t afterId, std::size_t limit);
  // Writes the reason texts and code pages of `reports` in one transaction, and moves the typed
  // texts whose text changed to their new key. Throws StoreUnavailable.
  virtual void WriteRedecoded(const std::vector<RedecodedReport>& reports);
};

struct StoreOptions {
  // FULL: a committed batch survives a power cut. NORMAL (WAL) may lose the last commits on a
  // power cut, never on a crash of the process; only for measuring what FULL costs.
  bool sqliteSynchronousFull = true;
  // How long a SQLite write waits for a lock that another process holds before it fails.
  std::chrono::milliseconds sqliteBusyTimeout{5000};
  // SQLite: every restart of the log cuts it back to this (journal_size_limit), and a quiet
  // moment truncates a log larger than the second to nothing (a checkpoint that waits for no
  // reader). Without these the log keeps the size of its largest moment for good.
  std::int64_t sqliteJournalSizeLimit = 64 * 1024 * 1024;
  std::int64_t sqliteWalTruncateBytes = 16 * 1024 * 1024;
  // SQLite: the room its file system must keep free; below it reports are refused
  // (DiskFloorStore). None by default here; `serve --min-free-disk` sets one. PostgreSQL's disk
  // is its server's business.
  std::optional<DiskFloor> sqliteMinFreeDisk;
  // How often the free room is asked at most.
  std::chrono::milliseconds diskCheckInterval{1000};
};

// "sqlite:PATH" (default "sqlite:reports.db"), or any libpq URI "postgresql://..." /
// "postgres://...". Opens (creating a SQLite file when needed) and applies the migrations.
// Throws std::runtime_error with a message that says what failed.
std::unique_ptr<ReportStore> OpenReportStore(const std::string& database,
                                             const StoreOptions& options = {});

}  // namespace stats
