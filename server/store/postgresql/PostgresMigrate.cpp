#include <stdexcept>
#include <string>

#include "Migrations.h"
#include "PostgresReportStore.h"

namespace stats {
namespace {

// The advisory lock's key: any fixed number that other software on the same database is
// unlikely to use ("uninstal" in ASCII).
constexpr const char* MigrationLockKey = "8462385149734187372";

}  // namespace

void MigratePostgresql(PgConnection& connection) {
  try {
    connection.Exec("BEGIN");
    connection.Exec(std::string("SELECT pg_advisory_xact_lock(") + MigrationLockKey + ")");
    // Asked first rather than "IF NOT EXISTS", whose notice every later start would print.
    if (connection.Exec("SELECT to_regclass('schema_version') IS NULL").Value(0, 0) == "t") {
      connection.Exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
    }
    const int current = static_cast<int>(
        connection.Exec("SELECT coalesce(max(version), 0) FROM schema_version").Int(0, 0));
    const int newest = ApplyMigrations(PostgresqlMigrations(), current, "PostgreSQL database",
                                       [&connection](const char* sql) { connection.Exec(sql); });
    if (current < newest) {
      connection.Exec("DELETE FROM schema_version");
      connection.Exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(newest) +
                      ")");
    }
    connection.Exec("COMMIT");
  } catch (...) {
    // A failed statement leaves the transaction aborted; a broken connection has none left.
    if (connection.IsOpen()) PQclear(PQexec(connection.Handle(), "ROLLBACK"));
    throw;
  }
}

}  // namespace stats
