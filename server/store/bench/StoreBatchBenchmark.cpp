// What one StoreBatch costs by batch size: on SQLite with synchronous FULL and NORMAL (the
// price of surviving a power cut), and on PostgreSQL when STATS_BENCH_POSTGRESQL names a
// database URI. The SQLite file goes into the working directory, so that it is on a real disk
// (a tmpfs makes every fsync free). Reports per second are the "items_per_second" column.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "IngestReport.h"
#include "ReportStore.h"

namespace stats {
namespace {

std::vector<IngestReport> MakeBatch(std::size_t size, std::int64_t& clock) {
  static const char* const reasons[] = {"Unstable", "Too expensive", "Resource hungry"};
  std::vector<IngestReport> batch(size);
  for (std::size_t i = 0; i < size; ++i) {
    IngestReport& report = batch[i];
    report.productRaw = report.product = "Product" + std::to_string(i % 5);
    if (i % 4 == 3) {
      report.reasonRaw = report.reasonText = "Other: typed text " + std::to_string(i % 50);
      report.reason = Reason::Other;
      report.typedText = report.reasonText.substr(7);
    } else {
      report.reasonRaw = report.reasonText = reasons[i % 3];
      report.reason = ReasonFromName(report.reasonText);
    }
    report.osRaw = report.os = i % 2 ? "Windows XP" : "Windows 7";
    report.receivedAtMs = clock += 1000;
  }
  return batch;
}

void StoreBatches(benchmark::State& state, const std::string& database,
                  const StoreOptions& options) {
  const auto store = OpenReportStore(database, options);
  std::int64_t clock = 1700000000000;
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<IngestReport> batch = MakeBatch(size, clock);
    state.ResumeTiming();
    store->StoreBatch(batch);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SqliteBatches(benchmark::State& state, bool synchronousFull) {
  const std::string path = "store-batch-bench.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  StoreOptions options;
  options.sqliteSynchronousFull = synchronousFull;
  StoreBatches(state, "sqlite:" + path, options);
}

void BM_SqliteFull(benchmark::State& state) { SqliteBatches(state, true); }
void BM_SqliteNormal(benchmark::State& state) { SqliteBatches(state, false); }

void BM_Postgresql(benchmark::State& state) {
  const char* uri = std::getenv("STATS_BENCH_POSTGRESQL");
  if (!uri || !*uri) {
    state.SkipWithError("STATS_BENCH_POSTGRESQL is not set");
    return;
  }
  StoreBatches(state, uri, {});
}

BENCHMARK(BM_SqliteFull)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK(BM_SqliteNormal)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime();
BENCHMARK(BM_Postgresql)->Arg(1)->Arg(64)->Arg(1024)->UseRealTime();

}  // namespace
}  // namespace stats

BENCHMARK_MAIN();
