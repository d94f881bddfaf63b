#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "IngestReport.h"
#include "LogPriority.h"
#include "ReportStore.h"
#include "WriterMetrics.h"

namespace stats {

struct WriterOptions {
  // The most reports one transaction takes.
  std::size_t maxBatch = 1024;
  // When set, reports older than this many days (UTC) are deleted at start and then every
  // retentionInterval, on the writer's own thread and connection between batches.
  std::optional<int> retainDays;
  std::chrono::milliseconds retentionInterval = std::chrono::hours(1);
  // While the store is failing and nothing is queued, it is probed this often, so that /health
  // recovers without traffic.
  std::chrono::milliseconds probeInterval = std::chrono::seconds(1);
  // Before a transaction the writer waits, at most half as long as the last commit took and
  // never longer than this, for the reports of the batch it has just answered to come back, so
  // that one commit takes them together with those already waiting (BatchGathering.h). Zero
  // commits what is waiting at once. 1 ms rather than less: with the completions on their own
  // thread the clients otherwise fall into two halves that take turns, each batch holding one
  // half (docs/server-benchmarks.md, section 13: at 256 keep-alive clients the batch went from
  // about 130 to about 220 and the rate up 13-27 %; the cap at half the last commit keeps a
  // quiet server's latency as it was).
  std::chrono::microseconds gatherWait = std::chrono::microseconds(1000);
  // One line per event (outage, recovery, retention); stderr when empty. Called on the writer
  // thread.
  EventLogger log;
};

// The one writer: a thread that takes every report waiting at that moment (up to maxBatch) and
// stores them with one StoreBatch (group commit). `done(true)` runs after the commit, `done(false)`
// when the batch could not be stored; each `done` runs exactly once, on the writer's completion
// thread, batch after batch in commit order. The completions of one batch thus run while the next
// batch is being stored, instead of holding it back. Logs one line when an outage starts and one
// when it ends, never one per report.
class GroupCommitWriter {
 public:
  GroupCommitWriter(std::unique_ptr<ReportStore> store, WriterOptions options = {});
  // Finishes and commits what is queued, then joins.
  ~GroupCommitWriter();
  GroupCommitWriter(const GroupCommitWriter&) = delete;
  GroupCommitWriter& operator=(const GroupCommitWriter&) = delete;

  // Any thread. After Stop, `done(false)` runs at once on the caller's thread. `done` must not
  // throw and should be quick: the completions of the batches after it wait for it.
  void Submit(IngestReport report, std::function<void(bool stored)> done);
  // Stops taking new reports, stores what is queued, runs every completion, and joins the
  // threads. Idempotent.
  void Stop();
  // False while the store is failing (the last batch or probe failed, or the store refuses
  // writes: ReportStore::Refusal, asked every probe interval while idle too).
  bool Healthy() const;
  // While not healthy: why, as the failure said it ("" while healthy). For /health.
  std::string Trouble() const;
  WriterMetrics Metrics() const;

 private:
  // Reports and their `done`s, side by side, in the order they came. The vectors go round: the
  // completion thread empties a finished batch and hands its vectors back (spare_), and the
  // writer makes them the next queue, so that a report costs no allocation of the writer's own
  // once the vectors have grown to the batches' size.
  struct Batch {
    std::vector<IngestReport> reports;
    std::vector<std::function<void(bool)>> dones;
    std::size_t size() const { return reports.size(); }
    void clear() {
      reports.clear();
      dones.clear();
    }
  };

  // A batch whose fate is known, waiting for its completions to run (and its reports to be
  // freed) on the completion thread.
  struct Finished {
    Batch batch;
    bool stored = false;
  };

  void Run();
  void CommitBatch(Batch batch);
  // An emptied batch from the completion thread, or a new one.
  Batch TakeSpare();
  // Waits, with the lock held by `lock`, until the target of BatchGathering.h is queued or its
  // time is up.
  void Gather(std::unique_lock<std::mutex>& lock, std::size_t queuedAfter);
  void RunCompletions();
  void RunRetention();
  void Probe();
  // Asks the store whether it refuses writes (idle, healthy); an outage starts when it does.
  void CheckRefusal();
  // Logs the start of an outage, once; writer thread.
  void StartOutage(const std::string& failure);
  // Logs the end of an outage, once; writer thread.
  void EndOutage();
  void Log(LogPriority priority, const std::string& line) const;

  std::unique_ptr<ReportStore> store_;
  WriterOptions options_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Batch queue_;
  bool stopping_ = false;
  bool healthy_ = true;
  std::string trouble_;
  WriterMetrics metrics_;
  // While the writer gathers: the queue length at which Submit wakes it (0: not gathering).
  std::size_t gatherTarget_ = 0;

  // Writer thread only.
  bool inOutage_ = false;
  std::size_t lastBatch_ = 0;  // reports the last commit stored; 0 after a failure
  std::chrono::microseconds lastCommit_{0};
  std::uint64_t failuresInOutage_ = 0;

  std::mutex finishedMutex_;
  std::condition_variable finishedWake_;
  std::deque<Finished> finished_;
  std::vector<Batch> spare_;  // at most a few: one is in the queue, one being stored
  bool writerDone_ = false;

  std::thread thread_;
  std::thread completionThread_;
};

}  // namespace stats
