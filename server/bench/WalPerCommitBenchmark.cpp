// What one group commit writes to SQLite's log: for each batch size given on the command line,
// a fresh database in the folder given (it must be on the disk the server's database is on),
// warmed with batches of that size, its log truncated, then batches of that size stored until
// the log holds about 3 MB (below the automatic checkpoint, so the log only grows). Prints one
// line a size, "batch=N commits=K pages_per_commit=P wal_bytes_per_commit=B
// wal_bytes_per_report=R", which server/bench/run/durability.py reads. No timings: what each
// commit must write and sync is what the durability ceiling of the ingest benchmark is made of.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "IngestReport.h"
#include "Reason.h"
#include "ReportStore.h"

namespace {

// The reports that server/bench/ingest.lua sends: four products, every reason, five systems,
// some typed texts.
std::vector<stats::IngestReport> MakeBatch(std::size_t size, std::size_t first, std::int64_t nowMs) {
  static const char* const products[] = {"Demo", "PhotoTool", "Backup Pro", "Notes"};
  static const char* const systems[] = {"Windows XP", "Windows 7", "Windows 10", "Windows 11",
                                        "Windows Vista"};
  static const char* const typed[] = {"", "too slow", "caf\xC3\xA9 cr\xC3\xA8me"};
  std::vector<stats::IngestReport> batch(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t n = first + i;
    stats::IngestReport& report = batch[i];
    report.product = report.productRaw = products[n % 4];
    report.os = report.osRaw = systems[(n / 4) % 5];
    const auto reason = static_cast<stats::Reason>(n % stats::ReasonCount);
    report.reason = reason;
    report.reasonText = stats::ReasonName(reason);
    if (reason == stats::Reason::Other) {
      report.typedText = typed[(n / 7) % 3];
      report.reasonText += ": " + *report.typedText;
    }
    report.reasonRaw = report.reasonText;
    report.receivedAtMs = nowMs + static_cast<std::int64_t>(n);
  }
  return batch;
}

void TruncateLog(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "wal_per_commit_benchmark: cannot truncate the log of %s: %s\n",
                 path.c_str(), sqlite3_errmsg(db));
    std::exit(1);
  }
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wal_per_commit_benchmark FOLDER BATCH_SIZE...\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  constexpr std::uintmax_t logLimit = 3 * 1024 * 1024;
  constexpr std::int64_t pageBytes = 4096, frameBytes = pageBytes + 24;
  for (int arg = 2; arg < argc; ++arg) {
    const std::size_t size = std::strtoul(argv[arg], nullptr, 10);
    if (size == 0) continue;
    const std::string path = (folder / ("wal-" + std::to_string(size) + ".db")).string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    auto store = stats::OpenReportStore("sqlite:" + path);
    std::size_t sent = 0;
    const std::int64_t nowMs = 1767225600000;
    // Warm: a few thousand reports, so that the tables are more than a page or two deep.
    while (sent < 4096 || sent < 20 * size) {
      store->StoreBatch(MakeBatch(size, sent, nowMs));
      sent += size;
    }
    TruncateLog(path);
    store->StoreBatch(MakeBatch(size, sent, nowMs));  // the log's header and first frames
    sent += size;
    const std::uintmax_t start = std::filesystem::file_size(path + "-wal");
    std::uintmax_t now = start;
    std::int64_t commits = 0;
    while (now < logLimit && commits < 2000) {
      store->StoreBatch(MakeBatch(size, sent, nowMs));
      sent += size;
      ++commits;
      now = std::filesystem::file_size(path + "-wal");
    }
    const double bytes = static_cast<double>(now - start) / static_cast<double>(commits);
    std::printf("batch=%zu commits=%lld pages_per_commit=%.1f wal_bytes_per_commit=%.0f "
                "wal_bytes_per_report=%.0f\n",
                size, static_cast<long long>(commits), bytes / frameBytes, bytes,
                bytes / static_cast<double>(size));
    store.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
  return 0;
}
