// What one group commit writes to SQLite's log: for each batch size given on the command line,
// a fresh database in the folder given (it must be on the disk the server's database is on),
// warmed with batches of that size, its log truncated, then batches of that size stored until
// the log holds about 3 MB (below the automatic checkpoint, so the log only grows). Prints one
// line a size, "batch=N commits=K pages_per_commit=P wal_bytes_per_commit=B
// wal_bytes_per_report=R", which server/bench/run/durability.py reads, and after it one line a
// table or index, "btree=NAME pages_per_commit=P": which of them the log's frames of those commits
// belong to (the frames' page numbers, named by SQLite's dbstat). No timings: what each commit
// must write and sync is what the durability ceiling of the ingest benchmark is made of.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "IngestReport.h"
#include "Reason.h"
#include "ReportStore.h"

namespace {

// The reports that server/bench/ingest.lua sends: four products, every reason, five systems,
// some typed texts.
std::vector<stats::IngestReport> MakeBatch(std::size_t size, std::size_t first,
                                           std::int64_t nowMs) {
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

// How many frames of the log hold each page, by page number.
std::map<std::uint32_t, int> FramesByPage(const std::string& wal, std::int64_t pageBytes) {
  std::map<std::uint32_t, int> frames;
  std::ifstream in(wal, std::ios::binary);
  in.seekg(32);  // the log's header
  std::vector<unsigned char> frame(static_cast<std::size_t>(24 + pageBytes));
  while (
      in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    const std::uint32_t page = (std::uint32_t{frame[0]} << 24) | (std::uint32_t{frame[1]} << 16) |
                               (std::uint32_t{frame[2]} << 8) | frame[3];
    ++frames[page];
  }
  return frames;
}

// The frames by table or index: each page named by dbstat (SQLite's page map of the file).
void PrintFramesByTree(const std::string& path, const std::map<std::uint32_t, int>& before,
                       const std::map<std::uint32_t, int>& after, std::int64_t commits) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT name, pageno FROM dbstat", -1, &statement, nullptr) !=
          SQLITE_OK) {
    std::fprintf(stderr, "wal_per_commit_benchmark: no dbstat here (%s); no pages by table\n",
                 sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  std::map<std::uint32_t, std::string> names;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    names[static_cast<std::uint32_t>(sqlite3_column_int64(statement, 1))] =
        reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  std::map<std::string, int> byTree;
  for (const auto& [page, count] : after) {
    const auto earlier = before.find(page);
    const int added = count - (earlier == before.end() ? 0 : earlier->second);
    if (added <= 0) continue;
    const auto name = names.find(page);
    byTree[name == names.end() ? (page == 1 ? "sqlite_schema" : "(free or new)") : name->second] +=
        added;
  }
  for (const auto& [name, count] : byTree) {
    std::printf("btree=%s pages_per_commit=%.1f\n", name.c_str(),
                static_cast<double>(count) / static_cast<double>(commits));
  }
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
    const auto framesBefore = FramesByPage(path + "-wal", pageBytes);
    std::uintmax_t now = start;
    std::int64_t commits = 0;
    while (now < logLimit && commits < 2000) {
      store->StoreBatch(MakeBatch(size, sent, nowMs));
      sent += size;
      ++commits;
      now = std::filesystem::file_size(path + "-wal");
    }
    const double bytes = static_cast<double>(now - start) / static_cast<double>(commits);
    std::printf(
        "batch=%zu commits=%lld pages_per_commit=%.1f wal_bytes_per_commit=%.0f "
        "wal_bytes_per_report=%.0f\n",
        size, static_cast<long long>(commits), bytes / frameBytes, bytes,
        bytes / static_cast<double>(size));
    PrintFramesByTree(path, framesBefore, FramesByPage(path + "-wal", pageBytes), commits);
    store.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  }
  return 0;
}
