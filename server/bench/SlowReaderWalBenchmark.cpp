// The size of SQLite's log (the -wal file) while a slow reader exports a large database and
// reports come in, and after it: "before" reads the export with one statement from start to end
// (as the export cursor did) on a store without journal_size_limit and without the truncating
// checkpoint; "after" is the export cursor (chunks, each with its own snapshot) on the store as
// it is. The file goes into the working directory.
//
//   slow_reader_wal_benchmark [SECONDS] [REPORTS_PER_SECOND] [STORED]   (default 15 1000 300000)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "GroupCommitWriter.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "SqliteDatabase.h"

namespace stats {
namespace {

using Clock = std::chrono::steady_clock;

IngestReport MakeReport(std::int64_t index) {
  IngestReport report;
  report.productRaw = report.product = "Product" + std::to_string(index % 7);
  report.osRaw = report.os = "Windows 10";
  report.reasonRaw = report.reasonText = "Other: typed text number " + std::to_string(index);
  report.typedText = report.reasonText.substr(7);
  report.reason = Reason::Other;
  report.receivedAtMs = 1700000000000 + index;
  return report;
}

std::uintmax_t WalBytes(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path + "-wal", error);
  return error ? 0 : size;
}

struct Run {
  std::uintmax_t largest = 0, atEnd = 0, afterReader = 0;
  std::int64_t rowsRead = 0, reportsStored = 0;
};

Run Measure(bool after, int seconds, int perSecond, int stored) {
  const std::string path = after ? "slow-reader-after.db" : "slow-reader-before.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  StoreOptions options;
  if (!after) {
    options.sqliteJournalSizeLimit = -1;
    options.sqliteWalTruncateBytes = INT64_MAX;
  }
  {
    const auto store = OpenReportStore("sqlite:" + path, options);
    std::vector<IngestReport> batch;
    for (int i = 0; i < stored; ++i) {
      batch.push_back(MakeReport(i));
      if (batch.size() == 1024) {
        store->StoreBatch(batch);
        batch.clear();
      }
    }
    if (!batch.empty()) store->StoreBatch(batch);
    SqliteDatabase db(path);
    db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  Run run;
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> rows{0};
  // The slow reader: a few rows, then a pause, as a client that reads its download slowly.
  std::thread reader([&] {
    const auto pause = std::chrono::milliseconds(10);
    if (after) {
      const auto reports = OpenReportReader("sqlite:" + path);
      const auto cursor = reports->OpenReports({});
      StoredReport report;
      while (!stop && cursor->Next(report)) {
        if (++rows % 20 == 0) std::this_thread::sleep_for(pause);
      }
    } else {
      SqliteOpenOptions readOnly;
      readOnly.readOnly = true;
      SqliteDatabase db(path, readOnly);
      SqliteStatement all(db,
                          "SELECT id, received_at, day, product, reason, reason_text, typed_text, "
                          "os FROM report_texts ORDER BY day, id");
      while (!stop && all.Step()) {
        if (++rows % 20 == 0) std::this_thread::sleep_for(pause);
      }
    }
  });

  WriterOptions writerOptions;
  writerOptions.log = [](LogPriority, const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  std::atomic<std::int64_t> confirmed{0};
  {
    GroupCommitWriter writer(OpenReportStore("sqlite:" + path, options), writerOptions);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::int64_t sent = 0;
    while (Clock::now() < end) {
      const auto due = start + std::chrono::microseconds(1000000LL * sent / perSecond);
      if (Clock::now() < due) std::this_thread::sleep_until(due);
      writer.Submit(MakeReport(stored + sent), [&](bool ok) {
        if (ok) ++confirmed;
      });
      ++sent;
      if (sent % 100 == 0) run.largest = std::max(run.largest, WalBytes(path));
    }
    run.atEnd = WalBytes(path);
    run.largest = std::max(run.largest, run.atEnd);
    stop = true;
    reader.join();
    // A few reports after the reader, then a quiet moment of two seconds.
    for (int i = 0; i < 10; ++i) {
      writer.Submit(MakeReport(stored + sent + i), [&](bool ok) {
        if (ok) ++confirmed;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    run.afterReader = WalBytes(path);
  }
  run.rowsRead = rows;
  run.reportsStored = confirmed;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return run;
}

void Print(const char* name, const Run& run) {
  const auto mb = [](std::uintmax_t bytes) { return static_cast<double>(bytes) / 1e6; };
  std::printf(
      "%-7s  log largest %7.1f MB, at the end of the slow read %7.1f MB, 2 s after it %7.1f MB"
      "  (%lld rows read slowly, %lld reports stored meanwhile)\n",
      name, mb(run.largest), mb(run.atEnd), mb(run.afterReader),
      static_cast<long long>(run.rowsRead), static_cast<long long>(run.reportsStored));
}

}  // namespace
}  // namespace stats

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int perSecond = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int stored = argc > 3 ? std::atoi(argv[3]) : 300000;
  try {
    std::printf("%d s of %d reports a second over %d stored, a reader taking 20 rows each 10 ms\n",
                seconds, perSecond, stored);
    stats::Print("before", stats::Measure(false, seconds, perSecond, stored));
    stats::Print("after", stats::Measure(true, seconds, perSecond, stored));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "slow_reader_wal_benchmark: %s\n", error.what());
    return 1;
  }
  return 0;
}
