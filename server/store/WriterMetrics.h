#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace stats {

// A histogram in the Prometheus way: counts[i] is the number of observations <= bounds[i]
// (cumulative), and `count` the number of all observations (the +Inf bucket).
struct Histogram {
  std::vector<double> bounds;
  std::vector<std::uint64_t> counts;
  double sum = 0;
  std::uint64_t count = 0;

  explicit Histogram(std::vector<double> upperBounds = {});
  void Observe(double value);
};

// What the store tells /metrics of itself (ReportStore::Metrics).
struct StoreMetrics {
  // Connections tried after one was lost (PostgreSQL), successful or not.
  std::uint64_t connectAttempts = 0;
  // The free room on the SQLite database's file system and the floor below which reports are
  // refused, as last asked (only with a floor).
  std::optional<std::uint64_t> diskFreeBytes;
  std::optional<std::uint64_t> diskFloorBytes;
};

// What the group commit writer has done since it started.
struct WriterMetrics {
  std::uint64_t reportsStored = 0;
  std::uint64_t reportsFailed = 0;  // handed to done(false)
  std::uint64_t batches = 0;        // committed
  std::uint64_t failedBatches = 0;
  Histogram batchSize;      // reports per committed batch
  Histogram commitSeconds;  // time of one StoreBatch that committed
  std::uint64_t retentionRuns = 0;
  std::uint64_t reportsDeleted = 0;  // by retention
  StoreMetrics store;                // as of the last batch or probe
};

}  // namespace stats
