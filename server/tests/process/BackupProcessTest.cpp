#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"
#include "StoredReportChecks.h"
#include "Waiting.h"

namespace stats {
namespace {

using testing::ProgramRequest;
using testing::QueryColumn;
using testing::QueryNumber;
using testing::ReportLoad;
using testing::ServerProcess;

class BackupProcessTest : public testing::ServeProcessFixture {
 protected:
  // Runs `uninstall-stats ARGS...` to its end; its exit code (-1 when it did not end in time),
  // its log in `log`.
  int Run(const std::vector<std::string>& args, std::string& log) {
    ServerProcess command(args);
    const auto code = command.WaitForExit(std::chrono::seconds(120));
    log = command.Log();
    return code.value_or(-1);
  }
};

// The copy is taken while the server stores a load of reports: it is whole (integrity_check),
// holds every report confirmed before it began once, its counts agree with its reports, and a
// server started on it serves it and stores the next report.
TEST_F(BackupProcessTest, ACopyTakenUnderLoadHoldsEveryConfirmedReportAndServes) {
  std::string log;
  ASSERT_EQ(Run({"generate", "--database", database_, "--reports", "30000"}, log), 0) << log;
  auto server = Start();
  ASSERT_NE(port_, 0);
  ReportLoad load(port_, "live", 8, 20000);
  ASSERT_TRUE(
      testing::WaitUntil([&] { return load.ConfirmedCount() >= 300; }, std::chrono::seconds(60)))
      << server->Log();

  // The default way (VACUUM INTO), then the online backup API in steps (kept for measuring),
  // both while the load goes on.
  struct Copy {
    const char* method;
    std::string output;
    std::set<std::string> confirmedBefore;
  };
  std::vector<Copy> copies = {{"vacuum", dir_ + "/copy.db", {}},
                              {"steps", dir_ + "/copy-in-steps.db", {}}};
  for (Copy& copy : copies) {
    SCOPED_TRACE(copy.method);
    copy.confirmedBefore = load.Confirmed();
    std::vector<std::string> args = {"backup", "--database", database_, "--output", copy.output};
    if (std::string(copy.method) == "steps")
      args.insert(args.end(), {"--method", "steps", "--pages-per-step", "64"});
    ASSERT_EQ(Run(args, log), 0) << log;
    EXPECT_NE(log.find("integrity checked"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(copy.output + ".partial"));
    std::cout << copy.method << ": " << copy.confirmedBefore.size()
              << " reports confirmed before the backup, " << load.ConfirmedCount()
              << " when it ended\n";
  }
  load.Stop();
  load.Join();
  EXPECT_EQ(load.MalformedConfirmations(), 0u);

  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.method);
    const std::string database = "sqlite:" + copy.output;
    EXPECT_EQ(QueryColumn(database, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The generated reports share a few product codes; the load's have one each.
    EXPECT_TRUE(QueryColumn(database,
                            "SELECT product FROM reports WHERE product LIKE 'live-%' GROUP BY "
                            "product HAVING count(*) > 1")
                    .empty())
        << "a report was stored twice";
    const auto live =
        QueryColumn(database, "SELECT product FROM reports WHERE product LIKE 'live-%'");
    const std::set<std::string> inCopy(live.begin(), live.end());
    std::size_t missing = 0;
    for (const std::string& product : copy.confirmedBefore) missing += inCopy.count(product) == 0;
    EXPECT_EQ(missing, 0u) << "reports confirmed before the backup began are not in the copy";
    testing::ExpectCountsAgreeWithReports(database);
    const long long copied = QueryNumber(database, "SELECT count(*) FROM reports");
    EXPECT_GE(copied, 30000 + static_cast<long long>(copy.confirmedBefore.size()));
    EXPECT_LE(copied, 30000 + static_cast<long long>(load.Confirmed().size()))
        << "the copy holds reports that were never confirmed";
  }
  server->Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(), 0);

  const std::string restoredDatabase = "sqlite:" + copies.front().output;
  const long long copied = QueryNumber(restoredDatabase, "SELECT count(*) FROM reports");
  std::uint16_t restoredPort = 0;
  auto restored = testing::StartServe(restoredDatabase, {}, restoredPort);
  ASSERT_NE(restoredPort, 0);
  auto reply = testing::Exchange("127.0.0.1", restoredPort,
                                 ProgramRequest("Restored", "Unstable", "Windows XP"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << restored->Log();
  restored->Signal(SIGTERM);
  EXPECT_EQ(restored->WaitForExit(), 0);
  EXPECT_EQ(QueryNumber(restoredDatabase, "SELECT count(*) FROM reports"), copied + 1);
  testing::ExpectCountsAgreeWithReports(restoredDatabase);
}

// An existing output is kept unless --force says to replace it; a PostgreSQL database is named
// the pg_dump and pg_restore lines, without its password, and no file is written.
TEST_F(BackupProcessTest, KeepsAnExistingOutputAndSendsPostgresqlToPgDump) {
  std::string log;
  ASSERT_EQ(Run({"generate", "--database", database_, "--reports", "100"}, log), 0) << log;
  const std::string output = dir_ + "/copy.db";
  ASSERT_EQ(Run({"backup", "--database", database_, "--output", output}, log), 0) << log;
  ASSERT_EQ(Run({"generate", "--database", database_, "--reports", "5"}, log), 0) << log;

  EXPECT_EQ(Run({"backup", "--database", database_, "--output", output}, log), 1);
  EXPECT_NE(log.find("--force"), std::string::npos) << log;
  EXPECT_EQ(QueryNumber("sqlite:" + output, "SELECT count(*) FROM reports"), 100);
  EXPECT_EQ(Run({"backup", "--database", database_, "--output", output, "--force"}, log), 0) << log;
  EXPECT_EQ(QueryNumber("sqlite:" + output, "SELECT count(*) FROM reports"), 105);

  const std::string dump = dir_ + "/dump";
  EXPECT_EQ(
      Run({"backup", "--database", "postgresql://maker:secret@127.0.0.1:1/stats", "--output", dump},
          log),
      1);
  EXPECT_NE(log.find("pg_dump --format=custom"), std::string::npos) << log;
  EXPECT_NE(log.find("pg_restore"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(dump));
}

}  // namespace
}  // namespace stats
