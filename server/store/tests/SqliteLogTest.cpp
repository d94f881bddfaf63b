// SQLite's log (the -wal file) does not stay at the size of its largest moment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "SqliteDatabase.h"
#include "SqliteReportStore.h"
#include "StoreTestSupport.h"

namespace stats::testing {
namespace {

constexpr std::int64_t Noon = 20000 * MsPerDay + MsPerDay / 2;

// Small limits, so that a few MB of reports show what hundreds do with the defaults.
StoreOptions SmallLog(const TestBackend& backend) {
  StoreOptions options = backend.Options();
  options.sqliteJournalSizeLimit = 4 * 1024 * 1024;
  options.sqliteWalTruncateBytes = 2 * 1024 * 1024;
  return options;
}

// Reports of 60 KB typed texts, until the log is past `bytes`; how many.
int GrowLog(ReportStore& store, const std::string& wal, std::uintmax_t bytes) {
  static std::int64_t clock = Noon + 1000;
  int stored = 0;
  // 10 batches of 30 reports: about 18 MB of texts, well past the sizes asked for.
  for (int i = 0; i < 10 && std::filesystem::file_size(wal) <= bytes; ++i) {
    std::vector<IngestReport> batch;
    for (int j = 0; j < 30; ++j) {
      ++clock;
      batch.push_back(MakeReport("A", "Other: " + std::to_string(clock) + std::string(60000, 'x'),
                                 "XP", clock));
    }
    store.StoreBatch(batch);
    stored += 30;
  }
  return stored;
}

TEST(SqliteLogTest, AQuietMomentTruncatesAGrownLogOnceNoReaderNeedsIt) {
  auto backend = MakeBackend("sqlite");
  const std::string database = backend->CreateDatabase("log");
  const std::string path = database.substr(std::string("sqlite:").size());
  const std::string wal = path + "-wal";
  const StoreOptions options = SmallLog(*backend);
  SqliteReportStore store(path, options);
  store.StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});
  int grown = 0;
  {
    // A reader in the middle of a read transaction: the log cannot start again from its
    // beginning, so it grows with every batch.
    SqliteOpenOptions readOnly;
    readOnly.readOnly = true;
    SqliteDatabase reader(path, readOnly);
    reader.Exec("BEGIN");
    reader.Exec("SELECT count(*) FROM reports");
    grown = GrowLog(store, wal, options.sqliteJournalSizeLimit + 1024 * 1024);
    ASSERT_GT(std::filesystem::file_size(wal),
              static_cast<std::uintmax_t>(options.sqliteJournalSizeLimit));
    // The reader is still there: the quiet moment gives up at once and leaves the log.
    store.Tidy();
    EXPECT_GT(std::filesystem::file_size(wal),
              static_cast<std::uintmax_t>(options.sqliteWalTruncateBytes));
    reader.Exec("COMMIT");
  }
  // Tidy asks the file at most once a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  store.Tidy();
  EXPECT_EQ(std::filesystem::file_size(wal), 0u);
  store.StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 1)});
  EXPECT_EQ(*backend->Query("SELECT count(*) FROM reports").at(0).at(0), std::to_string(grown + 2));
}

// Without a quiet moment, each restart of the log cuts it back to the journal size limit.
TEST(SqliteLogTest, TheLogIsCutBackToTheLimitWhenItStartsAgain) {
  auto backend = MakeBackend("sqlite");
  const std::string database = backend->CreateDatabase("limit");
  const std::string path = database.substr(std::string("sqlite:").size());
  const std::string wal = path + "-wal";
  const StoreOptions options = SmallLog(*backend);
  SqliteReportStore store(path, options);
  {
    SqliteOpenOptions readOnly;
    readOnly.readOnly = true;
    SqliteDatabase reader(path, readOnly);
    reader.Exec("BEGIN");
    reader.Exec("SELECT count(*) FROM reports");
    GrowLog(store, wal, options.sqliteJournalSizeLimit + 1024 * 1024);
    reader.Exec("COMMIT");
  }
  ASSERT_GT(std::filesystem::file_size(wal),
            static_cast<std::uintmax_t>(options.sqliteJournalSizeLimit));
  // The next commits checkpoint the log (SQLite does it every 1000 pages) and start it again.
  store.StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});
  store.StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 1)});
  EXPECT_LE(std::filesystem::file_size(wal),
            static_cast<std::uintmax_t>(options.sqliteJournalSizeLimit));
}

}  // namespace
}  // namespace stats::testing
