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
  const std::vector<Migration>& migrations = PostgresqlMigrations();
  const int newest = migrations.empty() ? 0 : migrations.back().version;
  try {
    connection.Exec("BEGIN");
    connection.Exec(std::string("SELECT pg_advisory_xact_lock(") + MigrationLockKey + ")");
    // Asked first rather than "IF NOT EXISTS", whose notice every later start would print.
    if (connection.Exec("SELECT to_regclass('schema_version') IS NULL").Value(0, 0) == "t") {
      connection.Exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
    }
    const int current = static_cast<int>(
        connection.Exec("SELECT coalesce(max(version), 0) FROM schema_version").Int(0, 0));
    if (current > newest) {
      throw std::runtime_error("PostgreSQL database has schema version " + std::to_string(current) +
                               ", newer than this program's " + std::to_string(newest) +
                               ": use a newer uninstall-stats");
    }
    for (const Migration& migration : migrations) {
      if (migration.version <= current) continue;
      try {
        connection.Exec(migration.sql);
      } catch (const PgError& error) {
        throw std::runtime_error(std::string("migration ") + migration.name +
                                 " failed: " + error.what());
      }
    }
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
