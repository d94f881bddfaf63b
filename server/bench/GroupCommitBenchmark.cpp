// What synchronous=FULL costs against NORMAL once the writer commits in groups: `clients`
// threads each submit one report and wait for its `done` before the next, as the program's
// clients wait for their "OK", so the batch size comes from how many wait at each commit.
// `gather_us` is the writer's gatherWait: how long a commit may wait for the clients just
// answered to come back (0: it takes only what is waiting).
// The SQLite file goes into the working directory (a real disk).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GroupCommitWriter.h"
#include "ReportStore.h"

namespace stats {
namespace {

constexpr int ReportsPerClient = 100;

IngestReport MakeReport(int client, int index) {
  IngestReport report;
  report.productRaw = report.product = "Product" + std::to_string(client % 5);
  report.reasonRaw = report.reasonText = "Other: typed " + std::to_string(index % 20);
  report.reason = Reason::Other;
  report.typedText = report.reasonText.substr(7);
  report.osRaw = report.os = "Windows XP";
  report.receivedAtMs = 1700000000000 + index;
  return report;
}

// Submits one report and waits for its answer.
bool SubmitAndWait(GroupCommitWriter& writer, IngestReport report) {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false, stored = false;
  writer.Submit(std::move(report), [&](bool ok) {
    std::lock_guard<std::mutex> lock(mutex);
    stored = ok;
    done = true;
    answered.notify_one();
  });
  std::unique_lock<std::mutex> lock(mutex);
  answered.wait(lock, [&] { return done; });
  return stored;
}

void BM_GroupCommit(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const std::string path = "group-commit-bench.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  StoreOptions options;
  options.sqliteSynchronousFull = state.range(1) != 0;
  WriterOptions writerOptions;
  writerOptions.gatherWait = std::chrono::microseconds(state.range(2));
  GroupCommitWriter writer(OpenReportStore("sqlite:" + path, options), writerOptions);
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
      threads.emplace_back([&, client] {
        for (int i = 0; i < ReportsPerClient; ++i) {
          if (!SubmitAndWait(writer, MakeReport(client, i))) {
            state.SkipWithError("a report was not stored");
            return;
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * clients * ReportsPerClient);
  const WriterMetrics metrics = writer.Metrics();
  state.counters["reports_per_commit"] =
      static_cast<double>(metrics.reportsStored) / static_cast<double>(metrics.batches);
}

BENCHMARK(BM_GroupCommit)
    ->ArgNames({"clients", "full", "gather_us"})
    ->ArgsProduct({{1, 16, 64, 256}, {1, 0}, {0, 500}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stats
