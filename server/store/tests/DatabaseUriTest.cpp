/*
 * Tests how a database setting is split into a backend and the target to open, and which settings
 * are refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "DatabaseUri.h"

namespace stats {
namespace {

TEST(DatabaseUri, TellsTheBackendAndItsTarget) {
  // A sqlite target loses its prefix, with or without the two slashes, and keeps the slash of an
  // absolute path; a PostgreSQL URI stays whole.
  const struct {
    const char* database;
    DatabaseUri::Kind kind;
    const char* target;
  } rows[] = {
      {"sqlite:reports.db", DatabaseUri::Sqlite, "reports.db"},
      {"sqlite:/var/lib/stats/r.db", DatabaseUri::Sqlite, "/var/lib/stats/r.db"},
      {"sqlite:///var/lib/stats/r.db", DatabaseUri::Sqlite, "/var/lib/stats/r.db"},
      {"postgresql://u@db:5432/stats?sslmode=require", DatabaseUri::Postgresql,
       "postgresql://u@db:5432/stats?sslmode=require"},
      {"postgres:///stats", DatabaseUri::Postgresql, "postgres:///stats"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.database);
    const DatabaseUri uri = ParseDatabaseUri(row.database);
    EXPECT_EQ(uri.kind, row.kind);
    EXPECT_EQ(uri.target, row.target);
  }
}

TEST(DatabaseUri, RefusesWhatNamesNoDatabase) {
  // The two bare sqlite prefixes have no path, "reports.db" has no scheme, and the last one shows
  // that the scheme's case counts.
  for (const char* database :
       {"", "sqlite:", "sqlite://", "reports.db", "mysql://x/y", "SQLITE:x.db"}) {
    SCOPED_TRACE(database);
    EXPECT_THROW(ParseDatabaseUri(database), std::invalid_argument);
  }
}

}  // namespace
}  // namespace stats
