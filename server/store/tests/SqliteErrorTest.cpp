/*
 * Checks for which SQLite result codes, primary and extended, SqliteErrorNeedsNewConnection asks
 * for a new connection.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "SqliteReportStore.h"

namespace stats::testing {
namespace {

TEST(SqliteError, OnlyErrorsThatARepairUnderTheServerCanEndGiveUpTheConnection) {
  // Failures to write, sync or open the file give true; a full disk, a lock or a failed constraint
  // gives false.
  const struct {
    int code;
    bool reopen;
  } rows[] = {
      {SQLITE_IOERR_WRITE, true}, {SQLITE_IOERR_FSYNC, true},
      {SQLITE_READONLY, true},    {SQLITE_READONLY_DBMOVED, true},
      {SQLITE_CANTOPEN, true},    {SQLITE_FULL, false},
      {SQLITE_BUSY, false},       {SQLITE_CONSTRAINT_TRIGGER, false},
      {SQLITE_ERROR, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(sqlite3_errstr(row.code));
    EXPECT_EQ(SqliteErrorNeedsNewConnection(row.code), row.reopen);
  }
}

}  // namespace
}  // namespace stats::testing
