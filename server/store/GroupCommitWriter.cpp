#include "GroupCommitWriter.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>

#include "BatchGathering.h"
#include "UtcDay.h"

namespace stats {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t TodayUtc() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return DayOfMs(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

WriterMetrics EmptyMetrics() {
  WriterMetrics metrics;
  metrics.batchSize = Histogram({1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 4096});
  metrics.commitSeconds =
      Histogram({0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10});
  return metrics;
}

}  // namespace

GroupCommitWriter::GroupCommitWriter(std::unique_ptr<ReportStore> store, WriterOptions options)
    : store_(std::move(store)), options_(std::move(options)), metrics_(EmptyMetrics()) {
  if (options_.maxBatch == 0) options_.maxBatch = 1;
  completionThread_ = std::thread([this] { RunCompletions(); });
  thread_ = std::thread([this] { Run(); });
}

GroupCommitWriter::~GroupCommitWriter() { Stop(); }

void GroupCommitWriter::Submit(IngestReport report, std::function<void(bool stored)> done) {
  bool queued = false, wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      wake = queue_.size() == 0;
      queue_.reports.push_back(std::move(report));
      queue_.dones.push_back(std::move(done));
      queued = true;
      if (gatherTarget_ != 0 && queue_.size() == gatherTarget_) wake = true;
    }
  }
  if (!queued) {
    done(false);
    return;
  }
  // The writer waits only while the queue is empty or while it gathers a batch, so only the
  // first report of a batch and the one that completes the gathering need to wake it.
  if (wake) wake_.notify_one();
}

void GroupCommitWriter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(finishedMutex_);
    writerDone_ = true;
    finishedWake_.notify_one();
  }
  if (completionThread_.joinable()) completionThread_.join();
}

bool GroupCommitWriter::Healthy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return healthy_;
}

std::string GroupCommitWriter::Trouble() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return healthy_ ? std::string() : trouble_;
}

WriterMetrics GroupCommitWriter::Metrics() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return metrics_;
}

void GroupCommitWriter::Log(LogPriority priority, const std::string& line) const {
  if (options_.log) {
    options_.log(priority, line);
  } else {
    std::cerr << line << std::endl;
  }
}

void GroupCommitWriter::Run() {
  // Named so that per-thread figures (top -H, perf, /proc/PID/task) tell the writer apart; at
  // most 15 characters.
  pthread_setname_np(pthread_self(), "stats-writer");
  Clock::time_point nextRetention = Clock::now();
  std::size_t queuedAfter = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    if (options_.retainDays && Clock::now() >= nextRetention) {
      lock.unlock();
      RunRetention();
      lock.lock();
      nextRetention = Clock::now() + options_.retentionInterval;
    }
    if (queue_.size() == 0) {
      if (stopping_) return;
      if (!healthy_) {
        // Nobody is waiting for a batch: find out whether the store is back, so that /health
        // says so without traffic.
        lock.unlock();
        Probe();
        lock.lock();
        if (queue_.size() == 0 && !stopping_) wake_.wait_for(lock, options_.probeInterval);
        continue;
      }
      // Idle and healthy: a store may refuse writes without any write failing (its disk went
      // below the floor), which /health must tell before the next report finds out.
      auto wakeAt = Clock::now() + options_.probeInterval;
      if (options_.retainDays) wakeAt = std::min(wakeAt, nextRetention);
      wake_.wait_until(lock, wakeAt);
      if (queue_.size() == 0 && !stopping_) {
        lock.unlock();
        CheckRefusal();
        store_->Tidy();
        lock.lock();
      }
      continue;
    }
    Gather(lock, queuedAfter);
    Batch batch = TakeSpare();
    if (queue_.size() <= options_.maxBatch) {
      std::swap(batch, queue_);
    } else {
      const auto take = static_cast<std::ptrdiff_t>(options_.maxBatch);
      batch.reports.assign(std::make_move_iterator(queue_.reports.begin()),
                           std::make_move_iterator(queue_.reports.begin() + take));
      batch.dones.assign(std::make_move_iterator(queue_.dones.begin()),
                         std::make_move_iterator(queue_.dones.begin() + take));
      queue_.reports.erase(queue_.reports.begin(), queue_.reports.begin() + take);
      queue_.dones.erase(queue_.dones.begin(), queue_.dones.begin() + take);
    }
    lock.unlock();
    CommitBatch(std::move(batch));
    lock.lock();
    queuedAfter = queue_.size();
    if (queuedAfter == 0 && healthy_) {
      // Nobody waits: a moment for the store's housekeeping (a few stat calls a second at most).
      lock.unlock();
      store_->Tidy();
      lock.lock();
      queuedAfter = queue_.size();
    }
  }
}

void GroupCommitWriter::Gather(std::unique_lock<std::mutex>& lock, std::size_t queuedAfter) {
  const std::size_t target = BatchGatherTarget(lastBatch_, queuedAfter, options_.maxBatch);
  const auto wait = BatchGatherWait(lastCommit_, options_.gatherWait);
  if (stopping_ || queue_.size() >= target || wait.count() <= 0) return;
  gatherTarget_ = target;
  wake_.wait_for(lock, wait, [&] { return stopping_ || queue_.size() >= target; });
  gatherTarget_ = 0;
}

GroupCommitWriter::Batch GroupCommitWriter::TakeSpare() {
  std::lock_guard<std::mutex> lock(finishedMutex_);
  if (spare_.empty()) return {};
  Batch batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void GroupCommitWriter::CommitBatch(Batch batch) {
  const std::vector<IngestReport>& reports = batch.reports;
  const Clock::time_point start = Clock::now();
  bool stored = false;
  std::string failure;
  try {
    store_->StoreBatch(reports);
    stored = true;
  } catch (const StoreUnavailable& error) {
    failure = error.what();
  } catch (const std::exception& error) {
    // Anything else (memory ran out) fails this batch the same way; the writer thread must
    // live on to answer the next ones.
    failure = std::string("cannot store reports: ") + error.what();
  }
  const Clock::duration took = Clock::now() - start;
  const double seconds = std::chrono::duration<double>(took).count();
  lastBatch_ = stored ? reports.size() : 0;
  lastCommit_ = std::chrono::duration_cast<std::chrono::microseconds>(took);

  if (stored) {
    EndOutage();
  } else {
    StartOutage(failure);
    ++failuresInOutage_;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    healthy_ = stored;
    if (!stored) trouble_ = failure;
    metrics_.store = store_->Metrics();
    if (stored) {
      metrics_.reportsStored += reports.size();
      ++metrics_.batches;
      metrics_.batchSize.Observe(static_cast<double>(reports.size()));
      metrics_.commitSeconds.Observe(seconds);
    } else {
      metrics_.reportsFailed += reports.size();
      ++metrics_.failedBatches;
    }
  }
  {
    std::lock_guard<std::mutex> lock(finishedMutex_);
    finished_.push_back(Finished{std::move(batch), stored});
  }
  finishedWake_.notify_one();
}

void GroupCommitWriter::RunCompletions() {
  pthread_setname_np(pthread_self(), "stats-commit");
  std::unique_lock<std::mutex> lock(finishedMutex_);
  while (true) {
    finishedWake_.wait(lock, [this] { return !finished_.empty() || writerDone_; });
    if (finished_.empty()) return;
    std::deque<Finished> ready;
    ready.swap(finished_);
    lock.unlock();
    for (Finished& finished : ready) {
      for (auto& done : finished.batch.dones) {
        if (done) done(finished.stored);
      }
      // The reports are freed here, off the writer's thread; the vectors keep their room.
      finished.batch.clear();
    }
    lock.lock();
    for (Finished& finished : ready) {
      if (spare_.size() < 4) spare_.push_back(std::move(finished.batch));
    }
    ready.clear();
  }
}

void GroupCommitWriter::RunRetention() {
  const std::int64_t firstKept = TodayUtc() - *options_.retainDays;
  try {
    const std::int64_t deleted = store_->DeleteBefore(firstKept);
    std::lock_guard<std::mutex> lock(mutex_);
    ++metrics_.retentionRuns;
    metrics_.reportsDeleted += static_cast<std::uint64_t>(deleted);
    if (deleted > 0) {
      Log(LogPriority::Info, "store: retention deleted " + std::to_string(deleted) +
                                 " reports older than " + std::to_string(*options_.retainDays) +
                                 " days");
    }
  } catch (const std::exception& error) {
    // The next run, an interval later, deletes them; nothing is lost by waiting.
    Log(LogPriority::Error,
        "store: retention could not delete old reports: " + std::string(error.what()));
  }
}

void GroupCommitWriter::Probe() {
  const bool answers = store_->Ping();
  // The end of the outage is logged when it is seen, also when no report comes after it; and
  // before /health says so.
  if (answers) EndOutage();
  // A refusal that begins or changes while the store fails is what /health should name.
  const std::optional<std::string> refusal = answers ? std::nullopt : store_->Refusal();
  std::lock_guard<std::mutex> lock(mutex_);
  metrics_.store = store_->Metrics();
  healthy_ = answers;
  if (refusal) trouble_ = "cannot store reports: " + *refusal;
}

void GroupCommitWriter::CheckRefusal() {
  const std::optional<std::string> refusal = store_->Refusal();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    metrics_.store = store_->Metrics();
  }
  if (!refusal) return;
  const std::string failure = "cannot store reports: " + *refusal;
  StartOutage(failure);
  std::lock_guard<std::mutex> lock(mutex_);
  healthy_ = false;
  trouble_ = failure;
}

void GroupCommitWriter::StartOutage(const std::string& failure) {
  if (inOutage_) return;
  Log(LogPriority::Error,
      "store: " + failure + " (answering without OK until the database takes reports again)");
  inOutage_ = true;
}

void GroupCommitWriter::EndOutage() {
  if (!inOutage_) return;
  Log(LogPriority::Notice, "store: storing reports again after " +
                               std::to_string(failuresInOutage_) + " failed batches");
  inOutage_ = false;
  failuresInOutage_ = 0;
}

}  // namespace stats
