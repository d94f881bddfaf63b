// Taking the lines of one large received chunk one by one, against a plain memchr split of the
// same bytes into the same strings. Prints both throughputs and their ratio.

#include <benchmark/benchmark.h>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "ReceiveQueue.h"

namespace {

constexpr std::size_t ChunkSize = 1 << 20;
constexpr std::size_t LineSize = 40;  // 39 bytes and the line feed

// 1 MiB of 40-byte lines; the last line is cut short and has no line feed.
const std::string& ChunkBytes() {
  static const std::string bytes = [] {
    std::string text;
    text.reserve(ChunkSize);
    for (std::size_t line = 0; text.size() < ChunkSize; ++line) {
      std::string content = "line " + std::to_string(line) + " ";
      content.resize(LineSize - 1, 'x');
      text += content + "\n";
    }
    text.resize(ChunkSize);
    return text;
  }();
  return bytes;
}

void ReadLineFromOneChunk(benchmark::State& state) {
  const std::string& bytes = ChunkBytes();
  std::size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ReceivedChunkQueue queue;
    ReceivedChunk chunk;
    chunk.Length = static_cast<std::int32_t>(bytes.size());
    chunk.Block = std::make_unique<char[]>(bytes.size());
    std::memcpy(chunk.Block.get(), bytes.data(), bytes.size());
    queue.Append(std::move(chunk));
    state.ResumeTiming();
    for (;;) {
      const std::int32_t before = queue.BufferedCount();
      std::string line = queue.ReadLine('\n');
      if (queue.BufferedCount() == before) break;
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["lines"] = static_cast<double>(lines / state.iterations());
}

void MemchrSplit(benchmark::State& state) {
  const std::string& bytes = ChunkBytes();
  std::size_t lines = 0;
  for (auto _ : state) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    while (const void* hit = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
      const char* delimiter = static_cast<const char*>(hit);
      std::string line(at, delimiter);
      benchmark::DoNotOptimize(line.data());
      ++lines;
      at = delimiter + 1;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["lines"] = static_cast<double>(lines / state.iterations());
}

BENCHMARK(ReadLineFromOneChunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemchrSplit)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each benchmark for the ratio printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto queue = reporter.times.find("ReadLineFromOneChunk");
  const auto baseline = reporter.times.find("MemchrSplit");
  if (queue == reporter.times.end() || baseline == reporter.times.end()) return 0;
  const double mib = static_cast<double>(ChunkSize) / (1 << 20);
  // Times are in microseconds per 1 MiB.
  std::cout << std::fixed << std::setprecision(1) << "ReadLine: " << mib * 1e6 / queue->second
            << " MiB/s, memchr split: " << mib * 1e6 / baseline->second << " MiB/s, ratio "
            << std::setprecision(2) << queue->second / baseline->second
            << " (ReadLine time / memchr split time)" << std::endl;
  benchmark::Shutdown();
  return 0;
}
