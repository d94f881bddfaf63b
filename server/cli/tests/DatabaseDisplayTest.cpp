#include <gtest/gtest.h>

#include "DatabaseDisplay.h"

namespace stats {
namespace {

TEST(DatabaseForLog, HidesEveryPasswordAndNothingElse) {
  struct Row {
    const char* database;
    const char* shown;
  };
  const Row rows[] = {
      {"sqlite:reports.db", "sqlite:reports.db"},
      {"sqlite:/var/lib/a:b@c.db", "sqlite:/var/lib/a:b@c.db"},
      {"postgresql://stats@db.example.com:5432/uninstall",
       "postgresql://stats@db.example.com:5432/uninstall"},
      {"postgresql://stats:s3cret@db.example.com:5432/uninstall",
       "postgresql://stats:***@db.example.com:5432/uninstall"},
      {"postgres://stats:p%40ss@db/uninstall", "postgres://stats:***@db/uninstall"},
      {"postgresql://db/uninstall?user=stats&password=s3cret&sslmode=require",
       "postgresql://db/uninstall?user=stats&password=***&sslmode=require"},
      {"postgresql://db/uninstall?password=s3cret", "postgresql://db/uninstall?password=***"},
      {"postgresql://[::1]:5432/uninstall", "postgresql://[::1]:5432/uninstall"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.database);
    EXPECT_EQ(DatabaseForLog(row.database), row.shown);
  }
}

}  // namespace
}  // namespace stats
