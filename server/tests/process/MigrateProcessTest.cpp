#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Migrations.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"
#include "StoredReportChecks.h"

namespace stats {
namespace {

using testing::Execute;
using testing::QueryColumn;
using testing::QueryNumber;
using testing::ServerProcess;

// The version of the schema the old database is made with: the first step only, so that every
// later step (today's and those still to come) runs over reports that are already there.
constexpr int OldVersion = 1;
constexpr int Reports = 42;

// One backend: a new, empty database of the test's own, and how its SQL differs.
struct Backend {
  std::string database;
  bool sqlite = true;
  const std::vector<Migration>* migrations = nullptr;

  std::string Blob(const std::string& bytes) const {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    return sqlite ? "X'" + hex + "'" : "'\\x" + hex + "'::bytea";
  }
  std::string Hex(const std::string& column) const {
    return sqlite ? "lower(hex(" + column + "))" : "encode(" + column + ", 'hex')";
  }
  int Newest() const { return migrations->back().version; }
};

class MigrateProcessTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (GetParam() == "sqlite") {
      dir_ = std::filesystem::temp_directory_path() /
             ("migrate-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
      std::filesystem::create_directories(dir_);
      backend_.database = "sqlite:" + (dir_ / "reports.db").string();
      backend_.migrations = &SqliteMigrations();
      return;
    }
    const char* cluster = std::getenv("STATS_TEST_POSTGRESQL");
    ASSERT_TRUE(cluster && *cluster) << "STATS_TEST_POSTGRESQL is not set";
    std::string database = "test_migrate_";
    for (const char* c = name; *c; ++c)
      database += std::isalnum(static_cast<unsigned char>(*c))
                      ? static_cast<char>(std::tolower(static_cast<unsigned char>(*c)))
                      : '_';
    database = database.substr(0, 60);
    testing::ExecutePostgres(cluster, "DROP DATABASE IF EXISTS " + database);
    testing::ExecutePostgres(cluster, "CREATE DATABASE " + database);
    backend_.database = testing::WithDatabase(cluster, database);
    backend_.sqlite = false;
    backend_.migrations = &PostgresqlMigrations();
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A database at OldVersion holding `Reports` reports, with the counts and typed texts that a
  // server of that schema kept beside them.
  void MakeOldDatabase() {
    Execute(backend_.database, backend_.migrations->at(0).sql);
    Execute(backend_.database,
            "CREATE TABLE schema_version (version INTEGER NOT NULL); "
            "INSERT INTO schema_version (version) VALUES (" +
                std::to_string(OldVersion) + ")");
    const char* reasons[] = {"Unstable",        "Lacks some functions",
                             "Resource hungry", "Unfriendly interface",
                             "Too expensive",   "Upgrade version"};
    std::string insert =
        "INSERT INTO reports (received_at, day, product, reason, reason_text, typed_text, os, "
        "product_raw, reason_raw, os_raw) VALUES ";
    for (int i = 0; i < Reports; ++i) {
      const std::int64_t day = 20000 + i % 3 * 20;  // three days, two of them in one month
      const std::string product = "Product" + std::to_string(i % 3);
      const std::string os = i % 2 ? "Windows XP" : "Windows 7";
      std::string reason, text, typed = "NULL";
      if (i % 8 < 6) {
        reason = std::to_string(i % 8);
        text = reasons[i % 8];
      } else if (i % 8 == 6) {
        reason = "6";
        const std::string typedText = "too slow " + std::to_string(i % 4);
        text = "Other: " + typedText;
        typed = "'" + typedText + "'";
      } else {
        reason = "NULL";
        text = "Something else";
      }
      insert += std::string(i ? ", " : "") + "(" + std::to_string(day * 86400000 + i) + ", " +
                std::to_string(day) + ", '" + product + "', " + reason + ", '" + text + "', " +
                typed + ", '" + os + "', " + backend_.Blob(product) + ", " + backend_.Blob(text) +
                ", " + backend_.Blob(os) + ")";
    }
    Execute(backend_.database, insert);
    Execute(backend_.database,
            "INSERT INTO daily_counts (product, day, reason, os, count) SELECT product, day, "
            "coalesce(reason, -1), os, count(*) FROM reports GROUP BY product, day, "
            "coalesce(reason, -1), os");
    Execute(backend_.database,
            "INSERT INTO typed_texts (product, day, os, text, count, last_id) SELECT product, "
            "day, os, typed_text, count(*), max(id) FROM reports WHERE typed_text IS NOT NULL "
            "GROUP BY product, day, os, typed_text");
  }

  // Every report as one line, read from `table` (reports before the migration, the view
  // report_texts after it, which gives the same columns).
  std::vector<std::string> ReportLines(const std::string& table) {
    return QueryColumn(backend_.database,
                       "SELECT id || '|' || received_at || '|' || day || '|' || product || '|' "
                       "|| coalesce(reason, -1) || '|' || reason_text || '|' || "
                       "coalesce(typed_text, '-') || '|' || os || '|' || " +
                           backend_.Hex("product_raw") + " || '|' || " +
                           backend_.Hex("reason_raw") + " || '|' || " + backend_.Hex("os_raw") +
                           " FROM " + table + " ORDER BY id");
  }
  std::vector<std::string> CountLines() {
    return QueryColumn(backend_.database,
                       "SELECT product || '|' || day || '|' || reason || '|' || os || '|' || "
                       "count FROM daily_counts ORDER BY product, day, reason, os");
  }
  std::vector<std::string> TextLines(const std::string& table) {
    return QueryColumn(backend_.database,
                       "SELECT product || '|' || day || '|' || os || '|' || text || '|' || count "
                       "|| '|' || last_id FROM " +
                           table + " ORDER BY product, day, os, text");
  }
  int Version() {
    return static_cast<int>(
        QueryNumber(backend_.database, "SELECT max(version) FROM schema_version"));
  }

  // `uninstall-stats ARGS...` to its end: the exit code (-1 when it did not end), its log.
  int Run(const std::vector<std::string>& args, std::string& log) {
    ServerProcess command(args);
    const auto code = command.WaitForExit(std::chrono::seconds(120));
    log = command.Log();
    return code.value_or(-1);
  }

  std::filesystem::path dir_;
  Backend backend_;
};

// A database of the first schema, with reports, counts and typed texts in it: --check shows its
// version and every later step and changes nothing; migrate applies them all, and every report,
// count and typed text is as it was, the new totals agree, and serve takes it and stores more.
TEST_P(MigrateProcessTest, AnOldDatabaseIsMigratedWithEveryReportAndCountIntact) {
  MakeOldDatabase();
  const auto reports = ReportLines("reports");
  const auto counts = CountLines();
  const auto texts = TextLines("typed_texts");
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(Reports));
  ASSERT_FALSE(texts.empty());

  std::string log;
  ASSERT_EQ(Run({"migrate", "--check", "--database", backend_.database}, log), 0) << log;
  EXPECT_NE(log.find("schema version " + std::to_string(OldVersion) + ";"), std::string::npos)
      << log;
  for (const Migration& migration : *backend_.migrations) {
    SCOPED_TRACE(migration.name);
    EXPECT_EQ(log.find(migration.name) != std::string::npos, migration.version > OldVersion) << log;
  }
  EXPECT_EQ(Version(), OldVersion) << "--check changed the database";

  ASSERT_EQ(Run({"migrate", "--database", backend_.database}, log), 0) << log;
  EXPECT_NE(log.find("done: schema version " + std::to_string(backend_.Newest())),
            std::string::npos)
      << log;
  EXPECT_EQ(Version(), backend_.Newest());
  EXPECT_EQ(ReportLines("report_texts"), reports);
  EXPECT_EQ(CountLines(), counts);
  EXPECT_EQ(TextLines("typed_text_rows"), texts);
  testing::ExpectCountsAgreeWithReports(backend_.database);

  ASSERT_EQ(Run({"migrate", "--database", backend_.database}, log), 0) << log;
  EXPECT_NE(log.find("up to date"), std::string::npos) << log;

  std::uint16_t port = 0;
  auto server = testing::StartServe(backend_.database, {}, port);
  ASSERT_NE(port, 0);
  server->Signal(SIGTERM);
  EXPECT_EQ(server->WaitForExit(), 0) << server->Log();
  EXPECT_EQ(ReportLines("report_texts"), reports);
}

// A database whose schema is newer than this program's: migrate, migrate --check and serve each
// refuse it with a message that says so, exit 1, and leave it as it was.
TEST_P(MigrateProcessTest, ADatabaseOfANewerSchemaIsRefusedAndLeftAlone) {
  MakeOldDatabase();
  std::string log;
  ASSERT_EQ(Run({"migrate", "--database", backend_.database}, log), 0) << log;
  const int newer = backend_.Newest() + 1;
  Execute(backend_.database, "UPDATE schema_version SET version = " + std::to_string(newer));
  // What "left as it was" means: the file's bytes (SQLite, once its log is folded in), or every
  // table's and view's name and every report (PostgreSQL).
  const auto snapshot = [&] {
    std::vector<std::string> state = ReportLines("report_texts");
    if (backend_.sqlite) {
      const std::string path = backend_.database.substr(7);
      std::ifstream file(path, std::ios::binary);
      state.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      state.push_back(std::filesystem::exists(path + "-wal") ? "wal" : "no wal");
    } else {
      for (const std::string& name :
           QueryColumn(backend_.database,
                       "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                       "'public' ORDER BY table_name"))
        state.push_back(name);
    }
    state.push_back(std::to_string(Version()));
    return state;
  };
  const auto before = snapshot();

  struct Row {
    const char* name;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"migrate", {"migrate", "--database", backend_.database}},
      {"migrate --check", {"migrate", "--check", "--database", backend_.database}},
      {"serve", {"serve", "--listen", "127.0.0.1:0", "--database", backend_.database}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Run(row.args, log), 1) << log;
    EXPECT_NE(log.find("schema version " + std::to_string(newer)), std::string::npos) << log;
    EXPECT_NE(log.find("newer"), std::string::npos) << log;
    EXPECT_EQ(snapshot(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, MigrateProcessTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
