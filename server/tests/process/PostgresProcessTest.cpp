#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"
#include "StoredReportChecks.h"
#include "Waiting.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::ExpectEveryConfirmedStoredOnce;
using testing::ProgramRequest;
using testing::QueryNumber;
using testing::ReportLoad;
using testing::ServerProcess;
using testing::WaitUntil;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::unique_ptr<ServerProcess> StartOn(const std::string& database, std::uint16_t& port) {
  return testing::StartServe(database, {"--threads", "4"}, port);
}

// Two servers write to one PostgreSQL database, both under load: every confirmed report is
// stored once and the counts add up.
TEST(PostgresProcess, TwoServersOnOneDatabaseKeepTheTotalsRight) {
  const std::string cluster = Environment("STATS_TEST_POSTGRESQL");
  ASSERT_FALSE(cluster.empty()) << "STATS_TEST_POSTGRESQL is not set";
  testing::ExecutePostgres(cluster, "DROP DATABASE IF EXISTS test_two_servers");
  testing::ExecutePostgres(cluster, "CREATE DATABASE test_two_servers");
  const std::string database = testing::WithDatabase(cluster, "test_two_servers");

  std::uint16_t portA = 0;
  std::uint16_t portB = 0;
  auto serverA = StartOn(database, portA);
  auto serverB = StartOn(database, portB);
  ReportLoad loadA(portA, "a", 16, 100);
  ReportLoad loadB(portB, "b", 16, 100);
  loadA.Join();
  loadB.Join();
  EXPECT_EQ(loadA.ConfirmedCount(), 1600u) << serverA->Log();
  EXPECT_EQ(loadB.ConfirmedCount(), 1600u) << serverB->Log();
  EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM reports"), 3200);
  EXPECT_EQ(QueryNumber(database, "SELECT sum(count) FROM daily_counts"), 3200);
  EXPECT_EQ(QueryNumber(database, "SELECT sum(count) FROM typed_texts"), 3200);
  std::set<std::string> confirmed = loadA.Confirmed();
  const auto fromB = loadB.Confirmed();
  confirmed.insert(fromB.begin(), fromB.end());
  ExpectEveryConfirmedStoredOnce(database, confirmed);
  serverA->Signal(SIGTERM);
  serverB->Signal(SIGTERM);
  EXPECT_EQ(serverA->WaitForExit(), 0);
  EXPECT_EQ(serverB->WaitForExit(), 0);
}

// The test's own cluster (not the shared one of the other tests), which it may stop and start
// under a server; stopped at the end of the scope whatever happens.
struct OwnCluster {
  const std::string dir = STATS_TEST_OUTAGE_DIR;
  const std::string port = STATS_TEST_OUTAGE_PORT;
  const std::string start =
      std::string(STATS_PG_CLUSTER_SCRIPT) + " start " + dir + " " + port + " >/dev/null";
  const std::string stop = std::string(STATS_PG_CLUSTER_SCRIPT) + " stop " + dir + " >/dev/null";
  ~OwnCluster() { [[maybe_unused]] int ignored = std::system(stop.c_str()); }

  bool Start() const { return std::system(start.c_str()) == 0; }
  bool Stop() const { return std::system(stop.c_str()) == 0; }
  // A new, empty database of `name` on the cluster, as a URI.
  std::string NewDatabase(const std::string& name) const {
    const std::string cluster = "postgresql://postgres@127.0.0.1:" + port + "/uninstall_stats";
    testing::ExecutePostgres(cluster, "DROP DATABASE IF EXISTS " + name);
    testing::ExecutePostgres(cluster, "CREATE DATABASE " + name);
    return testing::WithDatabase(cluster, name);
  }
};

// The database stops under load: no report is confirmed while it is down (503), the outage is
// logged once, and once it is back the same server stores reports again.
TEST(PostgresProcess, DatabaseOutageGivesNoOkWhileDownAndRecoversWithoutARestart) {
  const OwnCluster cluster;
  ASSERT_TRUE(cluster.Start()) << "the test's own cluster did not start";
  const std::string database = cluster.NewDatabase("test_outage");

  std::uint16_t serverPort = 0;
  auto server = StartOn(database, serverPort);
  auto before = std::make_unique<ReportLoad>(serverPort, "before", 8, 100000);
  ASSERT_TRUE(WaitUntil([&] { return before->ConfirmedCount() >= 200; }, std::chrono::seconds(60)))
      << server->Log();
  ASSERT_TRUE(cluster.Stop()) << "the cluster did not stop";
  before->Stop();
  before->Join();
  const std::set<std::string> confirmedBefore = before->Confirmed();

  // While the database is down: every reply is a refusal.
  ReportLoad during(serverPort, "during", 8, 50);
  during.Join();
  EXPECT_EQ(during.ConfirmedCount(), 0u);
  EXPECT_EQ(during.MalformedConfirmations(), 0u);
  EXPECT_GT(during.Statuses()[503], 0u);
  auto health = Exchange("127.0.0.1", serverPort, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);

  ASSERT_TRUE(cluster.Start()) << "the cluster did not start again";
  const auto afterSet =
      testing::ExpectRecoveredWithoutARestart(*server, serverPort, 8, 50, std::chrono::seconds(60));
  EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM reports WHERE product LIKE 'during-%'"), 0);
  std::set<std::string> confirmed = confirmedBefore;
  confirmed.insert(afterSet.begin(), afterSet.end());
  ExpectEveryConfirmedStoredOnce(database, confirmed);
  server->Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(), 0);
}

// A counter of the server's /metrics, read with the metrics token; -1 when it is not there.
long long Metric(std::uint16_t port, const std::string& token, const std::string& name) {
  const auto reply =
      Exchange("127.0.0.1", port,
               "GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n");
  if (!reply || reply->status != 200) return -1;
  const std::size_t at = reply->body.find("\n" + name + " ");
  if (at == std::string::npos) return -1;
  return std::atoll(reply->body.c_str() + at + name.size() + 2);
}

std::size_t LinesWith(const std::string& path, const std::string& text) {
  std::ifstream file(path);
  std::size_t count = 0;
  for (std::string line; std::getline(file, line);) count += line.find(text) != std::string::npos;
  return count;
}

// The database is down for 3 s under a load that keeps sending: the server answers 503 all the
// while, tries to connect only a handful of times (a pause that doubles from 25 ms to 2 s between
// attempts, instead of once per batch), and stores again soon after the database takes
// connections. The attempts, the database's FATAL lines and the time to the first OK are
// printed (and kept as test properties): figures of a run, not a timed check.
TEST(PostgresProcess, AnOutageUnderLoadTakesAHandfulOfConnectionAttempts) {
  const OwnCluster cluster;
  ASSERT_TRUE(cluster.Start()) << "the test's own cluster did not start";
  const std::string database = cluster.NewDatabase("test_reconnect");
  const std::string token = std::string(40, 'm');
  const std::string tokenFile = cluster.dir + "/metrics-token";
  { std::ofstream(tokenFile) << token << "\n"; }
  const std::string attemptsMetric = "uninstall_stats_store_connect_attempts_total";

  std::uint16_t serverPort = 0;
  auto server = testing::StartServe(database, {"--threads", "4", "--metrics-token-file", tokenFile},
                                    serverPort);
  ASSERT_NE(serverPort, 0);
  ReportLoad load(serverPort, "load", 8, 100000);
  ASSERT_TRUE(WaitUntil([&] { return load.ConfirmedCount() >= 200; }, std::chrono::seconds(60)))
      << server->Log();
  const long long attemptsBefore = Metric(serverPort, token, attemptsMetric);
  ASSERT_EQ(attemptsBefore, 0) << "no attempt is made while the database is up";

  using Clock = std::chrono::steady_clock;
  ASSERT_TRUE(cluster.Stop()) << "the cluster did not stop";
  const Clock::time_point down = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::size_t confirmedWhileDown = load.ConfirmedCount();
  const std::size_t refusedWhileDown = load.Statuses()[503];
  ASSERT_TRUE(cluster.Start()) << "the cluster did not start again";
  const Clock::time_point accepting = Clock::now();
  const bool recovered = WaitUntil([&] { return load.ConfirmedCount() > confirmedWhileDown; },
                                   std::chrono::seconds(30));
  const double recoveryMs =
      std::chrono::duration<double, std::milli>(Clock::now() - accepting).count();
  const long long attempts = Metric(serverPort, token, attemptsMetric);
  load.Stop();
  load.Join();
  ASSERT_TRUE(recovered) << "no report was confirmed within 30 s of the restart\n" << server->Log();
  const double outageMs = std::chrono::duration<double, std::milli>(accepting - down).count();
  const std::size_t fatalLines = LinesWith(cluster.dir + "/log", "FATAL");
  std::cout << "database down for " << outageMs << " ms: " << attempts << " connection attempts, "
            << refusedWhileDown << " reports answered 503, " << fatalLines
            << " FATAL lines in the database's log since its restart; first OK " << recoveryMs
            << " ms after pg_ctl start returned (the poll of every 50 ms included)\n";
  ::testing::Test::RecordProperty("connection_attempts", static_cast<int>(attempts));
  ::testing::Test::RecordProperty("recovery_ms", static_cast<int>(recoveryMs));
  // Once per batch would have been one attempt a millisecond or so; the schedule allows about
  // ten in 3 s, a few more for the shutdown and the start.
  EXPECT_GE(attempts, 3);
  EXPECT_LE(attempts, 30);
  EXPECT_GT(refusedWhileDown, 0u);
  EXPECT_EQ(load.MalformedConfirmations(), 0u);
  ExpectEveryConfirmedStoredOnce(database, load.Confirmed());
  server->Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(), 0);
}

}  // namespace
}  // namespace stats
