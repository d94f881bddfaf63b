#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include "GroupCommitWriter.h"
#include "StoreTestSupport.h"

namespace stats::testing {
namespace {

constexpr std::int64_t Noon = 20000 * MsPerDay + MsPerDay / 2;

// In the child: submits reports (up to about 100 a millisecond, 200,000 at most, so the queue
// stays small) and writes the number of each one that `done` confirmed to `out`, until it is
// killed.
[[noreturn]] void WriteUntilKilled(const std::string& database, const StoreOptions& options,
                                   int out) {
  GroupCommitWriter writer(OpenReportStore(database, options));
  for (std::uint32_t i = 0; i < 200000; ++i) {
    writer.Submit(MakeReport("P" + std::to_string(i), "Other: crash", "XP", Noon),
                  [out, i](bool stored) {
                    if (stored && write(out, &i, sizeof i) != sizeof i) _exit(3);
                  });
    if (i % 100 == 99) usleep(1000);
  }
  _exit(0);
}

class CrashTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CrashTest, EveryConfirmedReportSurvivesAKillOfTheProcessAndNoneIsTwice) {
  const auto backend = MakeBackend(GetParam());
  if (!backend) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set (ctest sets it)";
  const std::string database = backend->CreateDatabase(std::string("crash_") + GetParam());
  OpenReportStore(database, backend->Options());

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    WriteUntilKilled(database, backend->Options(), pipeEnds[1]);
  }
  close(pipeEnds[1]);

  // Confirmations are read until a few thousand have come, then the writer is killed wherever
  // it is; what it wrote to the pipe before is read to the end.
  std::set<std::uint32_t> confirmed;
  bool killed = false;
  while (true) {
    pollfd readable{pipeEnds[0], POLLIN, 0};
    if (poll(&readable, 1, 60000) <= 0) break;
    std::uint32_t number = 0;
    if (read(pipeEnds[0], &number, sizeof number) != sizeof number) break;
    confirmed.insert(number);
    if (!killed && confirmed.size() >= 3000) {
      kill(child, SIGKILL);
      killed = true;
    }
  }
  close(pipeEnds[0]);
  if (!killed) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(killed) << "the writer confirmed only " << confirmed.size() << " reports";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // One statement reads the reports and the counts from one snapshot: PostgreSQL may still
  // commit the batch that was under way when its client died.
  std::set<std::string> stored;
  std::size_t rows = 0;
  std::string countsSum;
  for (const Row& row :
       backend->Query("SELECT product, (SELECT sum(count) FROM daily_counts) FROM reports")) {
    stored.insert(*row[0]);
    countsSum = *row[1];
    ++rows;
  }
  EXPECT_EQ(rows, stored.size()) << "a report is stored twice";
  std::size_t missing = 0;
  for (const std::uint32_t number : confirmed) {
    if (!stored.count("P" + std::to_string(number))) ++missing;
  }
  EXPECT_EQ(missing, 0u) << "of " << confirmed.size() << " confirmed reports";
  EXPECT_GE(stored.size(), confirmed.size());
  EXPECT_EQ(countsSum, std::to_string(rows));
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace stats::testing
