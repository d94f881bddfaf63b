#include <stdexcept>
#include <string>

#include "Migrations.h"
#include "PgArray.h"
#include "PostgresReportStore.h"
#include "SearchKey.h"

namespace stats {
namespace {

// The advisory lock's key: any fixed number that other software on the same database is
// unlikely to use ("uninstal" in ASCII).
constexpr const char* MigrationLockKey = "8462385149734187372";

// The step that adds typed_texts.search_key, which only the program can fill (SearchKey).
constexpr int SearchKeysVersion = 7;

// Fills the search key of every typed text stored before the step that added the column, inside
// the migration's transaction: the texts are read through a cursor a thousand at a time, folded
// here and collected in a temporary table, which one UPDATE then joins by the newest report's id
// (unique per text), so that the cost is one pass over the texts however many there are.
void FillSearchKeys(PgConnection& connection) {
  connection.Exec(
      "CREATE TEMP TABLE folded_texts (last_id bigint PRIMARY KEY, search_key text NOT NULL) "
      "ON COMMIT DROP");
  connection.Exec(
      "DECLARE unfolded NO SCROLL CURSOR FOR SELECT last_id, text FROM typed_text_rows");
  for (;;) {
    const PgResult rows = connection.Exec("FETCH 1000 FROM unfolded");
    if (rows.Rows() == 0) break;
    PgArrayBuilder ids, keys;
    for (int row = 0; row < rows.Rows(); ++row) {
      ids.AddInt(rows.Int(row, 0));
      keys.AddText(SearchKey(rows.IsNull(row, 1) ? std::string_view() : rows.Value(row, 1)));
    }
    const std::string idText = ids.Take(), keyText = keys.Take();
    connection.Exec("INSERT INTO folded_texts SELECT * FROM unnest($1::bigint[], $2::text[])",
                    {PgParam{idText, false}, PgParam{keyText, false}});
  }
  connection.Exec("CLOSE unfolded");
  connection.Exec(
      "UPDATE typed_texts AS t SET search_key = f.search_key FROM folded_texts AS f "
      "WHERE t.last_id = f.last_id");
  connection.Exec("ALTER TABLE typed_texts ALTER COLUMN search_key SET NOT NULL");
}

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
    const char* searchKeysStep = nullptr;
    for (const Migration& migration : PostgresqlMigrations()) {
      if (migration.version == SearchKeysVersion) searchKeysStep = migration.sql;
    }
    const int newest = ApplyMigrations(PostgresqlMigrations(), current, "PostgreSQL database",
                                       [&connection, searchKeysStep](const char* sql) {
                                         connection.Exec(sql);
                                         if (sql == searchKeysStep) FillSearchKeys(connection);
                                       });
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
