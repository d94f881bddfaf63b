/*
 * Tests GroupCommitWriter, which takes reports from many threads, stores them in shared batches
 * and tells each submitter through `done` whether its report was stored. Completions records those
 * answers and HoldingStore keeps the writer busy, so that the tests can force batches to form
 * instead of hoping for them. The writer tests run on SQLite and PostgreSQL and compare the
 * answers, the metrics and the log with what the database holds afterwards. They cover batching,
 * completion order, outages, stopping, retention and two writers on one database; a separate test
 * checks the sums that decide how long to gather a batch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "BatchGathering.h"
#include "GroupCommitWriter.h"
#include "StoreTestSupport.h"

namespace stats::testing {
namespace {

using namespace std::chrono_literals;

// Half a day from either midnight, so that offsets of a few milliseconds do not move a report to
// another day.
constexpr std::int64_t Noon = 20000 * MsPerDay + MsPerDay / 2;
// The longest a wait may take. Waits end as soon as their condition holds, so only a failing run
// lasts this long.
constexpr auto Bound = 60s;

// Counts each report's `done` and lets a test wait, bounded, until all have run.
class Completions {
 public:
  // The callback keeps a pointer to this object, which must outlive each report submitted with it;
  // `index` must be below the constructor's count.
  std::function<void(bool)> Callback(std::size_t index) {
    return [this, index](bool stored) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted for each report: one answered twice and another not at all would still give the
      // right total.
      ++calls_[index];
      if (stored) ++stored_;
      ++total_;
      changed_.notify_all();
    };
  }
  explicit Completions(std::size_t count) : calls_(count, 0) {}

  // False when fewer than `count` arrived within the bound.
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Refused reports count as well as stored ones; Stored() tells them apart.
    return changed_.wait_for(lock, Bound, [&] { return total_ >= count; });
  }
  std::vector<int> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::size_t Stored() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> calls_;
  std::size_t stored_ = 0;
  std::size_t total_ = 0;
};

// Waits, bounded, until `condition` holds; false when it did not.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + Bound;
  // The condition is tested before the time, so one that already holds succeeds without a sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Passes everything to the real store; its first StoreBatch waits, bounded, until `release`
// holds, so that a test can keep the writer busy while reports pile up behind it.
class HoldingStore : public ReportStore {
 public:
  HoldingStore(std::unique_ptr<ReportStore> inner, std::function<bool()> release)
      : inner_(std::move(inner)), release_(std::move(release)) {}
  void StoreBatch(const std::vector<IngestReport>& reports) override {
    // A plain bool is enough as long as one thread at a time calls StoreBatch.
    if (!held_) {
      held_ = true;
      // EXPECT rather than a return: after a timeout the batch is still stored, so the test fails
      // with this message while its reports are still answered.
      EXPECT_TRUE(Eventually(release_)) << "the reports were not submitted within the bound";
    }
    inner_->StoreBatch(reports);
  }
  std::int64_t DeleteBefore(std::int64_t day) override { return inner_->DeleteBefore(day); }
  std::int64_t PurgeProduct(const std::string& product,
                            std::optional<std::int64_t> untilDay) override {
    return inner_->PurgeProduct(product, untilDay);
  }
  bool Ping() override { return inner_->Ping(); }

 private:
  std::unique_ptr<ReportStore> inner_;
  std::function<bool()> release_;
  bool held_ = false;
};

TEST(BatchGatheringTest, WaitsForTheAnsweredBatchToComeBackWithinItsBound) {
  struct Row {
    const char* name;
    std::size_t lastBatch, queuedAfter, maxBatch, target;
  };
  // The target is the last batch plus what has queued since, up to the largest batch: 32 + 32
  // gives 64, and 1000 + 500 is cut to 1024. After a last batch of 0 it is 0, although five
  // reports are queued.
  const Row rows[] = {
      {"the last commit failed: nothing to wait for", 0, 5, 1024, 0},
      {"two halves of the clients merge", 32, 32, 1024, 64},
      {"all clients were in the last batch", 64, 0, 1024, 64},
      {"a lone client", 1, 0, 1024, 1},
      {"never above the largest batch", 1000, 500, 1024, 1024},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BatchGatherTarget(row.lastBatch, row.queuedAfter, row.maxBatch), row.target);
  }
  using std::chrono::microseconds;
  // The wait is half of the first time, but no more than the second: 600 gives 300, and 4000 would
  // give 2000 but is cut to 500. A bound of 0 means no wait.
  EXPECT_EQ(BatchGatherWait(microseconds(600), microseconds(500)), microseconds(300));
  EXPECT_EQ(BatchGatherWait(microseconds(4000), microseconds(500)), microseconds(500));
  EXPECT_EQ(BatchGatherWait(microseconds(4000), microseconds(0)), microseconds(0));
}

class GroupCommitWriterTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    backend_ = MakeBackend(GetParam());
    // A skip in SetUp also keeps the test's body from running, so the tests may use backend_
    // without checking it.
    if (!backend_) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set (ctest sets it)";
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name is cut to 30 characters, so names must differ within these, or two tests
    // would share a database name.
    database_ = backend_->CreateDatabase("writer_" + std::string(test->name()).substr(0, 30) + "_" +
                                         GetParam());
  }

  std::unique_ptr<ReportStore> Open() { return OpenReportStore(database_, backend_->Options()); }

  // The single value a query gives. No row, several rows or columns, or a NULL give "(none)", so a
  // comparison fails with a readable message instead of reading a missing value.
  std::string One(const std::string& sql) {
    const std::vector<Row> rows = backend_->Query(sql);
    return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] ? *rows[0][0] : "(none)";
  }

  std::unique_ptr<TestBackend> backend_;
  std::string database_;
};

TEST_P(GroupCommitWriterTest, StoresEveryReportFromManyThreadsOnceInSharedBatches) {
  constexpr std::size_t threads = 8, perThread = 300, total = threads * perThread;
  Completions completions(total);
  WriterOptions options;
  options.maxBatch = 64;
  // Storing the first report holds the writer thread until every thread has submitted all of
  // its reports, so that they wait together and must go in shared batches.
  std::atomic<std::size_t> submitted{0};
  GroupCommitWriter writer(
      std::make_unique<HoldingStore>(Open(), [&] { return submitted.load() == threads; }), options);
  writer.Submit(MakeReport("first", "Unstable", "XP", Noon),
                [](bool stored) { EXPECT_TRUE(stored); });
  std::vector<std::thread> submitters;
  for (std::size_t t = 0; t < threads; ++t) {
    submitters.emplace_back([&, t] {
      for (std::size_t i = 0; i < perThread; ++i) {
        // Runs from 0 to 2399 without a repeat, so each report has a product and a text of its
        // own, and a lost or doubled one shows in the counts below.
        const std::size_t index = t * perThread + i;
        writer.Submit(MakeReport("P" + std::to_string(index), "Other: " + std::to_string(index),
                                 "XP", Noon + static_cast<std::int64_t>(index)),
                      completions.Callback(index));
      }
      // Raised after the thread's last Submit, so the store is released only when all 2400 reports
      // are queued.
      ++submitted;
    });
  }
  for (std::thread& thread : submitters) thread.join();
  ASSERT_TRUE(completions.WaitFor(total)) << "not every report was answered within the bound";

  EXPECT_EQ(completions.Calls(), std::vector<int>(total, 1));
  EXPECT_EQ(completions.Stored(), total);
  // One more than the threads' 2400, for the report that held the writer. It has no typed text, so
  // the sum of the texts' counts further down is 2400.
  EXPECT_EQ(One("SELECT count(*) FROM reports"), std::to_string(total + 1));
  EXPECT_EQ(One("SELECT count(DISTINCT product) FROM reports"), std::to_string(total + 1));
  EXPECT_EQ(One("SELECT sum(count) FROM typed_texts"), std::to_string(total));

  const WriterMetrics metrics = writer.Metrics();
  EXPECT_EQ(metrics.reportsStored, total + 1);
  EXPECT_EQ(metrics.batchSize.count, metrics.batches);
  // 2400 / 64 is 37 in whole numbers, so at most 47 batches are allowed; stored one by one, the
  // reports would take 2401.
  EXPECT_LE(metrics.batches, total / 64 + threads + 2) << "reports were not committed together";
  const std::size_t bound64 = 6;  // bounds: 1, 2, 4, 8, 16, 32, 64, ...
  EXPECT_EQ(metrics.batchSize.bounds[bound64], 64);
  // The counts are cumulative: the one at 64 includes the smaller batches, so it equals the number
  // of batches only if none was larger.
  EXPECT_EQ(metrics.batchSize.counts[bound64], metrics.batches) << "a batch above maxBatch";
  EXPECT_EQ(metrics.failedBatches, 0u);
}

TEST_P(GroupCommitWriterTest, StoresTheNextBatchWhileTheLastOnesCompletionsRun) {
  GroupCommitWriter writer(Open());
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> order;
  const auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(what);
    changed.notify_all();
  };
  // The first `done` submits the second report and then waits for its commit: the writer must
  // store it meanwhile, and its `done` must still come after the first's.
  writer.Submit(MakeReport("first", "Unstable", "XP", Noon), [&](bool stored) {
    EXPECT_TRUE(stored);
    // Submitting from inside a completion must work, so the writer may not hold a lock here that
    // Submit needs.
    writer.Submit(MakeReport("second", "Unstable", "XP", Noon), [&](bool secondStored) {
      EXPECT_TRUE(secondStored);
      note("second done");
    });
    // Both reports are counted as stored while this callback is still running, so storing cannot
    // be waiting for it to return.
    EXPECT_TRUE(Eventually([&] { return writer.Metrics().reportsStored == 2; }))
        << "the second report was not committed while the first's completion ran";
    note("first done");
  });
  std::unique_lock<std::mutex> lock(mutex);
  // The lock is held again when the wait returns, so `order` can be read below.
  ASSERT_TRUE(changed.wait_for(lock, Bound, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first done", "second done"}));
}

TEST_P(GroupCommitWriterTest, LogsAnOutageOnceAndRecoversByItself) {
  std::mutex logMutex;
  std::vector<std::string> lines;
  WriterOptions options;
  // Short, so that the end of the outage is soon noticed without a report to try.
  options.probeInterval = 10ms;
  // Each line kept with its priority's number in front, as the journal would see it.
  options.log = [&](LogPriority priority, const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    lines.push_back("<" + std::to_string(static_cast<int>(priority)) + ">" + line);
  };
  const auto logged = [&] {
    std::lock_guard<std::mutex> lock(logMutex);
    return lines;
  };
  GroupCommitWriter writer(Open(), options);
  {
    Completions before(1);
    writer.Submit(MakeReport("A", "Unstable", "XP", Noon), before.Callback(0));
    ASSERT_TRUE(before.WaitFor(1));
    EXPECT_EQ(before.Stored(), 1u);
  }
  {
    // The outage lasts as long as this object, to the end of the block.
    const auto outage = backend_->StartOutage();
    constexpr std::size_t attempts = 5;
    Completions during(attempts);
    for (std::size_t i = 0; i < attempts; ++i) {
      writer.Submit(MakeReport("A", "Unstable", "XP", Noon + 1 + static_cast<int>(i)),
                    during.Callback(i));
      // Each report is answered before the next is submitted, so the five make five batches and
      // failedBatches must equal the attempts.
      ASSERT_TRUE(during.WaitFor(i + 1));
    }
    EXPECT_EQ(during.Stored(), 0u);
    EXPECT_EQ(during.Calls(), std::vector<int>(attempts, 1));
    EXPECT_FALSE(writer.Healthy());
    EXPECT_EQ(writer.Metrics().failedBatches, attempts);
    const std::vector<std::string> outageLines = logged();
    // Five failed batches, but one line: only the start of the outage is logged.
    ASSERT_EQ(outageLines.size(), 1u);
    // rfind from position 0 finds the text only at the very start of the line.
    EXPECT_EQ(outageLines[0].rfind("<3>store: cannot store reports", 0), 0u)
        << "an outage is an error: " << outageLines[0];
  }
  // No report is submitted between the outage and this wait, so health can only come back through
  // the writer's own probe.
  EXPECT_TRUE(Eventually([&] { return writer.Healthy(); }))
      << "the probe did not see the store back";
  ASSERT_EQ(logged().size(), 2u) << "the end of the outage was not logged when the probe saw it";
  EXPECT_EQ(logged()[1].rfind("<5>store: storing reports again", 0), 0u)
      << "the end of an outage is a notice: " << logged()[1];
  Completions after(1);
  writer.Submit(MakeReport("A", "Unstable", "XP", Noon + 100), after.Callback(0));
  ASSERT_TRUE(after.WaitFor(1));
  EXPECT_EQ(after.Stored(), 1u);
  const std::vector<std::string> allLines = logged();
  // The report stored after the outage adds no third line, as the probe has already logged the
  // recovery.
  ASSERT_EQ(allLines.size(), 2u);
  for (const std::string& line : allLines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(allLines[1].find("storing reports again after 5 failed batches"), std::string::npos)
      << allLines[1];
  // The reports from before and after the outage. The five refused ones are not kept and stored
  // later.
  EXPECT_EQ(One("SELECT count(*) FROM reports"), "2");
}

TEST_P(GroupCommitWriterTest, StopStoresWhatIsQueuedAndRefusesWhatComesAfter) {
  constexpr std::size_t count = 500;
  // The extra place is for the report submitted after Stop.
  Completions completions(count + 1);
  {
    GroupCommitWriter writer(Open());
    for (std::size_t i = 0; i < count; ++i) {
      writer.Submit(MakeReport("A", "Unstable", "XP", Noon + static_cast<int>(i)),
                    completions.Callback(i));
    }
    writer.Stop();
    // Read without waiting: Stop may return only when the queued reports are stored and their
    // callbacks have run.
    EXPECT_EQ(completions.Stored(), count);
    writer.Submit(MakeReport("A", "Unstable", "XP", Noon), completions.Callback(count));
    // Also read at once: a report that comes after Stop is answered before Submit returns.
    EXPECT_EQ(completions.Calls()[count], 1);
  }
  // The late report was answered, but with false, so the number stored stays at 500.
  EXPECT_EQ(completions.Stored(), count);
  EXPECT_EQ(One("SELECT count(*) FROM reports"), std::to_string(count));
}

TEST_P(GroupCommitWriterTest, RetentionDeletesOldDaysAtStartOnTheWritersConnection) {
  // The real time is needed, since the writer reckons the age of reports by the clock.
  const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  // The temporary store is closed at the end of this statement, before the writer opens its own.
  // The reports of 31 and 29 days lie on either side of the 30 days kept.
  Open()->StoreBatch({MakeReport("A", "Other: old", "XP", nowMs - 40 * MsPerDay),
                      MakeReport("A", "Other: old", "XP", nowMs - 31 * MsPerDay),
                      MakeReport("A", "Other: kept", "XP", nowMs - 29 * MsPerDay),
                      MakeReport("A", "Other: new", "XP", nowMs)});
  WriterOptions options;
  options.retainDays = 30;
  options.log = [](LogPriority, const std::string&) {};
  GroupCommitWriter writer(Open(), options);
  // No report is submitted, so the first retention run must come from the writer's start alone.
  ASSERT_TRUE(Eventually([&] { return writer.Metrics().retentionRuns >= 1; }));
  EXPECT_EQ(writer.Metrics().reportsDeleted, 2u);
  // The texts and daily counts of the deleted days must go too, not just the reports.
  EXPECT_EQ(backend_->Query("SELECT text FROM typed_text_rows ORDER BY text"),
            (std::vector<Row>{{"kept"}, {"new"}}));
  EXPECT_EQ(One("SELECT count(*) FROM reports"), "2");
  EXPECT_EQ(One("SELECT sum(count) FROM daily_counts"), "2");
}

TEST_P(GroupCommitWriterTest, TwoWritersOnOneDatabaseKeepTheCountsRight) {
  // Two servers' writers on one database, each fed by four threads, all on the same few keys:
  // their batches' upserts meet on the same count and text rows.
  constexpr std::size_t writers = 2, threadsPerWriter = 4, perThread = 250;
  constexpr std::size_t total = writers * threadsPerWriter * perThread;
  Completions completions(total);
  {
    StoreOptions options = backend_->Options();
    // SQLite lets one connection write at a time, so a writer has to wait for the other's
    // transaction; a long timeout keeps that wait from becoming a failed batch.
    options.sqliteBusyTimeout = std::chrono::seconds(30);
    std::vector<std::unique_ptr<GroupCommitWriter>> pool;
    for (std::size_t w = 0; w < writers; ++w) {
      pool.push_back(std::make_unique<GroupCommitWriter>(OpenReportStore(database_, options)));
    }
    const char* const reasons[] = {"Unstable", "Other: slow", "Other: big", "Something"};
    std::vector<std::thread> submitters;
    for (std::size_t t = 0; t < writers * threadsPerWriter; ++t) {
      submitters.emplace_back([&, t] {
        // Even threads feed the first writer and odd ones the second, four each.
        GroupCommitWriter& writer = *pool[t % writers];
        for (std::size_t i = 0; i < perThread; ++i) {
          const std::size_t index = t * perThread + i;
          // The system and the day both follow from i % 2, so there are at most 2 products x 4
          // reasons x 2 = 16 keys for 2000 reports, and the writers keep meeting on the same rows.
          writer.Submit(MakeReport(i % 3 ? "A" : "B", reasons[(i + t) % 4], i % 2 ? "XP" : "7",
                                   Noon + static_cast<std::int64_t>(i % 2) * MsPerDay),
                        completions.Callback(index));
        }
      });
    }
    for (std::thread& thread : submitters) thread.join();
    ASSERT_TRUE(completions.WaitFor(total)) << "not every report was answered within the bound";
  }
  // The block above has ended and both writers are gone, so nothing changes the database while it
  // is compared.
  EXPECT_EQ(completions.Stored(), total);
  EXPECT_EQ(One("SELECT count(*) FROM reports"), std::to_string(total));
  // The stored counts must equal a fresh count over the reports, where a report without a reason
  // is counted under -1. An update lost between the writers would make a stored count too low.
  EXPECT_EQ(backend_->Query("SELECT product, day, reason, os, count FROM daily_counts "
                            "ORDER BY product, day, reason, os"),
            backend_->Query("SELECT product, day, coalesce(reason, -1), os, count(*) FROM reports "
                            "GROUP BY product, day, coalesce(reason, -1), os "
                            "ORDER BY product, day, coalesce(reason, -1), os"));
  // last_id must be the highest report id of its text, whichever writer's batch touched the row
  // last.
  EXPECT_EQ(backend_->Query("SELECT product, day, os, text, count, last_id FROM typed_text_rows "
                            "ORDER BY product, day, os, text"),
            backend_->Query("SELECT product, day, os, typed_text, count(*), max(id) "
                            "FROM report_texts "
                            "WHERE typed_text IS NOT NULL GROUP BY product, day, os, typed_text "
                            "ORDER BY product, day, os, typed_text"));
}

// Runs each test once for each backend and puts the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, GroupCommitWriterTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace stats::testing
