/*
 * Compares the version a database records with the migrations built into the program, and applies
 * the missing ones on request. Reading and migrating share the same path: parse the string, open
 * the backend, ask its version, build a plan. Migrating also refuses a newer schema before it
 * changes anything, and reads the version again at the end. Backend errors leave as
 * std::runtime_error with their message kept.
 */
#include "SchemaVersion.h"

#include <filesystem>
#include <stdexcept>

#include "DatabaseUri.h"
#include "PostgresReportStore.h"
#include "SqliteReportStore.h"

namespace stats {

namespace {

DatabaseUri Parse(const std::string& database) {
  try {
    return ParseDatabaseUri(database);
  } catch (const std::invalid_argument& error) {
    throw std::runtime_error(error.what());
  }
}

SqliteDatabase OpenExistingSqlite(const std::string& path) {
  // With an error code the check does not throw; a path that cannot be examined counts as missing.
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw std::runtime_error("there is no SQLite database " + path);
  SqliteOpenOptions options;
  // Covers a file that vanishes after the check above: opening must not leave a new, empty
  // database behind.
  options.create = false;
  return SqliteDatabase(path, options);
}

int SqliteVersion(SqliteDatabase& db) {
  {
    // Selecting from a missing table would be an error, so the catalogue is asked first; no table
    // means version 0.
    SqliteStatement table(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'schema_version'");
    if (!table.Step() || table.ColumnInt(0) == 0) return 0;
  }
  // max() over an empty table is NULL, which coalesce turns into 0.
  SqliteStatement select(db, "SELECT coalesce(max(version), 0) FROM schema_version");
  return select.Step() ? static_cast<int>(select.ColumnInt(0)) : 0;
}

int PostgresVersion(PgConnection& connection) {
  // to_regclass gives NULL for an unknown table instead of raising an error; "t" is PostgreSQL's
  // text form of true.
  if (connection.Exec("SELECT to_regclass('schema_version') IS NULL").Value(0, 0) == "t") return 0;
  return static_cast<int>(
      connection.Exec("SELECT coalesce(max(version), 0) FROM schema_version").Int(0, 0));
}

// An equal version passes; `shown` only names the database in the message.
void RefuseNewer(const SchemaPlan& plan, const std::string& shown) {
  if (!plan.Newer()) return;
  throw std::runtime_error(shown + " has schema version " + std::to_string(plan.current) +
                           ", newer than this program's " + std::to_string(plan.newest) +
                           ": use a newer uninstall-stats; the database was not changed");
}

}  // namespace

// Relies on `migrations` being in ascending order, as the last one is taken as the newest. With
// steps 1 to 5, current 3 leaves 4 and 5 pending; current 6 leaves none and makes Newer() true.
SchemaPlan PlanMigrations(const std::vector<Migration>& migrations, int current) {
  SchemaPlan plan;
  plan.current = current;
  plan.newest = migrations.empty() ? 0 : migrations.back().version;
  for (const Migration& migration : migrations) {
    if (migration.version > current) plan.pending.push_back(migration);
  }
  return plan;
}

SchemaPlan ReadSchemaPlan(const std::string& database) {
  const DatabaseUri uri = Parse(database);
  try {
    if (uri.kind == DatabaseUri::Sqlite) {
      SqliteDatabase db = OpenExistingSqlite(uri.target);
      return PlanMigrations(SqliteMigrations(), SqliteVersion(db));
    }
    PgConnection connection(uri.target);
    return PlanMigrations(PostgresqlMigrations(), PostgresVersion(connection));
  } catch (const SqliteError& error) {
    throw std::runtime_error(error.what());
  } catch (const PgError& error) {
    throw std::runtime_error(error.what());
  }
}

int MigrateDatabase(const std::string& database) {
  const DatabaseUri uri = Parse(database);
  try {
    if (uri.kind == DatabaseUri::Sqlite) {
      SqliteDatabase db = OpenExistingSqlite(uri.target);
      RefuseNewer(PlanMigrations(SqliteMigrations(), SqliteVersion(db)),
                  "SQLite database " + uri.target);
      MigrateSqlite(db);
      // Read back from the database, so the result is what it now records, not what the plan
      // expected.
      return SqliteVersion(db);
    }
    PgConnection connection(uri.target);
    RefuseNewer(PlanMigrations(PostgresqlMigrations(), PostgresVersion(connection)),
                "PostgreSQL database");
    // The version is asked again under the lock inside, where another server may have moved it.
    MigratePostgresql(connection);
    return PostgresVersion(connection);
  } catch (const SqliteError& error) {
    throw std::runtime_error(error.what());
  } catch (const PgError& error) {
    throw std::runtime_error(error.what());
  }
}

}  // namespace stats
