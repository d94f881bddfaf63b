#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "SqliteDatabase.h"
#include "SqliteRowsUpsert.h"

namespace stats::testing {
namespace {

class SqliteRowsUpsertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("rows-upsert-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    db_.emplace((folder_ / "rows.db").string());
    db_->Exec("CREATE TABLE counts (key TEXT PRIMARY KEY, n INTEGER NOT NULL, tag BLOB)");
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(folder_);
  }
  std::string One(const char* sql) {
    SqliteStatement statement(*db_, sql);
    return statement.Step() ? std::string(statement.ColumnText(0)) : "";
  }

  std::filesystem::path folder_;
  std::optional<SqliteDatabase> db_;
};

// Every count of rows a batch may hold, across the statements of 16, 4 and 1 row: each row is
// stored once with its own values, and a key that comes again adds up as one upsert after the
// other would.
TEST_F(SqliteRowsUpsertTest, StoresEveryRowOfAnyCountInOrder) {
  SqliteRowsUpsert upsert(*db_, "INSERT INTO counts (key, n, tag)", 3,
                          "ON CONFLICT (key) DO UPDATE SET n = n + excluded.n");
  for (const std::size_t rows : {0, 1, 3, 4, 5, 15, 16, 17, 21, 37, 64}) {
    SCOPED_TRACE(rows);
    db_->Exec("DELETE FROM counts");
    upsert.Begin(rows + 1);
    for (std::size_t i = 0; i < rows; ++i) {
      // A temporary each time: the values are copied as they are bound.
      const std::string key = "key " + std::to_string(i);
      upsert.Text(key).Int(static_cast<std::int64_t>(i)).Blob(std::string(1, '\0')).EndRow();
    }
    upsert.Text("key 0").Int(100).Blob("").EndRow();
    EXPECT_EQ(One("SELECT count(*) FROM counts"), std::to_string(rows == 0 ? 1 : rows));
    EXPECT_EQ(One("SELECT n FROM counts WHERE key = 'key 0'"), "100");
    if (rows > 1) {
      EXPECT_EQ(One("SELECT sum(n) FROM counts WHERE key <> 'key 0'"),
                std::to_string(rows * (rows - 1) / 2));
      // The key that came again keeps the blob of its first row: the update sets only n.
      EXPECT_EQ(One("SELECT count(*) FROM counts WHERE tag = x'00'"), std::to_string(rows));
    }
  }
}

TEST_F(SqliteRowsUpsertTest, RefusesMoreRowsThanAnnouncedAndRowsOfTheWrongWidth) {
  SqliteRowsUpsert upsert(*db_, "INSERT INTO counts (key, n, tag)", 3, "");
  upsert.Begin(1);
  upsert.Text("a").Int(1).Blob("x").EndRow();
  EXPECT_THROW(upsert.Text("b"), std::logic_error);
  upsert.Begin(2);
  upsert.Text("c").Int(1);
  EXPECT_THROW(upsert.EndRow(), std::logic_error);
  EXPECT_EQ(One("SELECT group_concat(key) FROM counts"), "a");
}

}  // namespace
}  // namespace stats::testing
