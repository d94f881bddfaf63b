#include <stdexcept>
#include <string>
#include <string_view>

#include "Migrations.h"
#include "SearchKey.h"
#include "Sha256.h"
#include "SqliteReportStore.h"

namespace stats {

namespace {

// typed_text_key(text): the key of a typed text (TypedTextKey) for the migrations, as a blob.
void TypedTextKeyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  const std::string key = TypedTextKey(std::string_view(
      text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
  sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// search_key(text): the search key of a typed text (SearchKey) for the migrations.
void SearchKeyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  const std::string key = SearchKey(std::string_view(
      text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
  sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

void MigrateSqlite(SqliteDatabase& db) {
  if (sqlite3_create_function_v2(db.Handle(), "typed_text_key", 1,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, TypedTextKeyFunction,
                                 nullptr, nullptr, nullptr) != SQLITE_OK) {
    db.Fail("cannot define typed_text_key", sqlite3_errcode(db.Handle()));
  }
  if (sqlite3_create_function_v2(db.Handle(), "search_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 nullptr, SearchKeyFunction, nullptr, nullptr,
                                 nullptr) != SQLITE_OK) {
    db.Fail("cannot define search_key", sqlite3_errcode(db.Handle()));
  }
  // IMMEDIATE takes the write lock at once, so two processes opening a new file one after the
  // other never both apply the same step.
  db.Exec("BEGIN IMMEDIATE");
  try {
    db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    int current = 0;
    {
      SqliteStatement select(db, "SELECT coalesce(max(version), 0) FROM schema_version");
      if (select.Step()) current = static_cast<int>(select.ColumnInt(0));
    }
    const int newest = ApplyMigrations(SqliteMigrations(), current, "SQLite database " + db.Path(),
                                       [&db](const char* sql) { db.Exec(sql); });
    if (current < newest) {
      db.Exec("DELETE FROM schema_version");
      SqliteStatement insert(db, "INSERT INTO schema_version (version) VALUES (?)");
      insert.BindInt(1, newest);
      insert.Run();
    }
    db.Exec("COMMIT");
  } catch (...) {
    if (!sqlite3_get_autocommit(db.Handle()))
      sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace stats
