/*
 * Tests which migration steps ApplyMigrations runs, in what order, and what it reports when it
 * cannot go on. Three made-up steps and a callback that records their SQL stand in for a database.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Migrations.h"

namespace stats {
namespace {

const std::vector<Migration> Steps = {
    {1, "0001_reports", "one"}, {2, "0002_counts", "two"}, {3, "0003_texts", "three"}};

TEST(ApplyMigrations, AppliesTheStepsAfterTheCurrentVersionInOrder) {
  struct Row {
    int current;
    std::vector<std::string> applied;
  };
  // From version 2 only the third step runs and from 3 none does; the result is 3 each time, the
  // version reached.
  const Row rows[] = {{0, {"one", "two", "three"}}, {2, {"three"}}, {3, {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE("current version " + std::to_string(row.current));
    std::vector<std::string> applied;
    EXPECT_EQ(ApplyMigrations(Steps, row.current, "test database",
                              [&applied](const char* sql) { applied.emplace_back(sql); }),
              3);
    EXPECT_EQ(applied, row.applied);
  }
}

TEST(ApplyMigrations, RefusesADatabaseOfANewerProgramAndNamesAFailedStep) {
  try {
    // Version 4 is one above the last step, so the callback must not be reached at all.
    ApplyMigrations(Steps, 4, "SQLite database x.db", [](const char*) { FAIL() << "applied"; });
    FAIL() << "a version 4 database was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "SQLite database x.db has schema version 4, newer than this program's 3: use a "
                 "newer uninstall-stats");
  }
  std::vector<std::string> applied;
  try {
    ApplyMigrations(Steps, 0, "test database", [&applied](const char* sql) {
      if (std::string(sql) == "two") throw std::runtime_error("no such table: reports");
      applied.emplace_back(sql);
    });
    FAIL() << "the failed step was not reported";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "migration 0002_counts failed: no such table: reports");
  }
  // The second step throws before it is recorded and the third is not tried after it, so only the
  // first is left.
  EXPECT_EQ(applied, std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace stats
