// What SQLite's synchronous=FULL costs against NORMAL when reports are stored with group commit:
// ReportStore::StoreBatch at batch sizes 1, 64 and 1024, rows per second, on a real file in the
// folder given by STATS_BENCH_DIR (default: the working directory; it must be on a real disk, not
// tmpfs, or no fsync is measured). With STATS_BENCH_POSTGRESQL set to a libpq URI of a database
// that may be written to, the same batch sizes run on PostgreSQL too. BM_SqliteFullOneKey stores
// batches whose reports share one product, system and reason: what the summaries' upserts cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IngestReport.h"
#include "Reason.h"
#include "ReportStore.h"

namespace {

// A batch of believable reports: a few products and systems, every reason, some typed texts;
// with `versions`, each product's codes end in one of that many versions ("Demo 1.2"), split
// off as the ingest splits them, so that the counts are kept per version as well.
std::vector<stats::IngestReport> MakeBatch(std::size_t size, std::int64_t nowMs, int versions) {
  static const char* const products[] = {"Demo", "PhotoTool", "Backup Pro", "Notes"};
  static const char* const systems[] = {"Windows XP", "Windows 7", "Windows 10", "Windows 11"};
  static const char* const typed[] = {"too slow", "", "caf\xC3\xA9 cr\xC3\xA8me"};
  std::vector<stats::IngestReport> batch(size);
  for (std::size_t i = 0; i < size; ++i) {
    stats::IngestReport& report = batch[i];
    report.product = report.productRaw = products[i % 4];
    report.os = report.osRaw = systems[(i / 4) % 4];
    const auto reason = static_cast<stats::Reason>(i % stats::ReasonCount);
    report.reason = reason;
    report.reasonText = stats::ReasonName(reason);
    if (reason == stats::Reason::Other) {
      report.typedText = typed[(i / 7) % 3];
      report.reasonText += ": " + *report.typedText;
    }
    report.reasonRaw = report.reasonText;
    report.receivedAtMs = nowMs + static_cast<std::int64_t>(i);
    if (versions > 0) {
      report.version = "1." + std::to_string((i / 16) % static_cast<std::size_t>(versions));
      report.productRaw = report.product + " " + report.version;
    }
  }
  return batch;
}

std::string BenchDir() {
  const char* dir = std::getenv("STATS_BENCH_DIR");
  return dir != nullptr ? dir : ".";
}

// The same batch with every report of one product, system and reason, no typed text: each
// summary table gets one upsert a batch, so that the difference to MakeBatch's is what the
// summaries' upserts cost (what keeping the counts in memory between commits could save).
std::vector<stats::IngestReport> OneKey(std::vector<stats::IngestReport> batch) {
  for (stats::IngestReport& report : batch) {
    report.product = report.productRaw = "Demo";
    report.os = report.osRaw = "Windows XP";
    report.reason = stats::Reason::Unstable;
    report.reasonText = report.reasonRaw = stats::ReasonName(stats::Reason::Unstable);
    report.typedText.reset();
  }
  return batch;
}

void StoreBatches(benchmark::State& state, const std::string& database,
                  const stats::StoreOptions& options, bool oneKey = false) {
  const auto batchSize = static_cast<std::size_t>(state.range(0));
  auto store = stats::OpenReportStore(database, options);
  auto batch = MakeBatch(batchSize, 1767225600000, oneKey ? 0 : static_cast<int>(state.range(1)));
  if (oneKey) batch = OneKey(std::move(batch));
  for (auto _ : state) store->StoreBatch(batch);
  const auto rows = static_cast<double>(state.iterations() * batchSize);
  state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["commits/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A fresh file for every run, so that every batch size starts from the same empty database.
void SqliteStoreBatch(benchmark::State& state, bool synchronousFull, bool oneKey = false) {
  const std::filesystem::path file =
      std::filesystem::path(BenchDir()) /
      ("store-batch-" + std::string(synchronousFull ? "full" : "normal") +
       (oneKey ? "-one-key-" + std::to_string(state.range(0))
               : "-" + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1))) +
       ".db");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(file.string() + suffix);
  }
  stats::StoreOptions options;
  options.sqliteSynchronousFull = synchronousFull;
  StoreBatches(state, "sqlite:" + file.string(), options, oneKey);
}

void BM_SqliteFull(benchmark::State& state) { SqliteStoreBatch(state, true); }
void BM_SqliteFullOneKey(benchmark::State& state) { SqliteStoreBatch(state, true, true); }
void BM_SqliteNormal(benchmark::State& state) { SqliteStoreBatch(state, false); }

void BM_PostgreSql(benchmark::State& state) {
  StoreBatches(state, std::getenv("STATS_BENCH_POSTGRESQL"), {});
}

}  // namespace

// The time a case runs is --benchmark_min_time (scripts/bench-server gives 2 s, 0.5 s with
// --quick).
// The second argument: versions per product (0: codes without versions, as before them).
BENCHMARK(BM_SqliteFull)->ArgsProduct({{1, 64, 1024}, {0, 3}})->UseRealTime();
BENCHMARK(BM_SqliteNormal)->ArgsProduct({{1, 64, 1024}, {0, 3}})->UseRealTime();
BENCHMARK(BM_SqliteFullOneKey)->Arg(64)->Arg(1024)->UseRealTime();

int main(int argc, char** argv) {
  if (std::getenv("STATS_BENCH_POSTGRESQL") != nullptr) {
    benchmark::RegisterBenchmark("BM_PostgreSql", BM_PostgreSql)
        ->ArgsProduct({{1, 64, 1024}, {0, 3}})
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
