#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// The database stops under load: no report is confirmed while it is down (503), the outage is
// logged once, and once it is back the same server stores reports again.
TEST(PostgresProcess, DatabaseOutageGivesNoOkWhileDownAndRecoversWithoutARestart) {
  const std::string script = STATS_PG_CLUSTER_SCRIPT;
  const std::string dir = STATS_TEST_OUTAGE_DIR;
  const std::string port = STATS_TEST_OUTAGE_PORT;
  const std::string start = script + " start " + dir + " " + port + " >/dev/null";
  const std::string stop = script + " stop " + dir + " >/dev/null";
  ASSERT_EQ(std::system(start.c_str()), 0) << "the test's own cluster did not start";
  struct StopAtEnd {
    std::string command;
    ~StopAtEnd() { [[maybe_unused]] int ignored = std::system(command.c_str()); }
  } stopAtEnd{stop};
  const std::string cluster = "postgresql://postgres@127.0.0.1:" + port + "/uninstall_stats";
  testing::ExecutePostgres(cluster, "DROP DATABASE IF EXISTS test_outage");
  testing::ExecutePostgres(cluster, "CREATE DATABASE test_outage");
  const std::string database = testing::WithDatabase(cluster, "test_outage");

  std::uint16_t serverPort = 0;
  auto server = StartOn(database, serverPort);
  auto before = std::make_unique<ReportLoad>(serverPort, "before", 8, 100000);
  ASSERT_TRUE(WaitUntil([&] { return before->ConfirmedCount() >= 200; }, std::chrono::seconds(60)))
      << server->Log();
  ASSERT_EQ(std::system(stop.c_str()), 0) << "the cluster did not stop";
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

  ASSERT_EQ(std::system(start.c_str()), 0) << "the cluster did not start again";
  const auto afterSet =
      testing::ExpectRecoveredWithoutARestart(*server, serverPort, 8, 50, std::chrono::seconds(60));
  EXPECT_EQ(QueryNumber(database, "SELECT count(*) FROM reports WHERE product LIKE 'during-%'"), 0);
  std::set<std::string> confirmed = confirmedBefore;
  confirmed.insert(afterSet.begin(), afterSet.end());
  ExpectEveryConfirmedStoredOnce(database, confirmed);
  server->Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(), 0);
}

}  // namespace
}  // namespace stats
