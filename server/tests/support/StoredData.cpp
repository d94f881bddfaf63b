/*
 * Reads and changes a test's database over a connection opened for each call and closed before the
 * call returns, so no state passes from one call to the next. The text before the path picks the
 * library: "sqlite:" leads to the SQLite C API with the rest as a file path, anything else goes to
 * libpq as it stands. Failures of either library leave as std::runtime_error with the library's
 * own message.
 */
#include "StoredData.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace stats::testing {

namespace {

std::vector<std::string> QuerySqlite(const std::string& path, const std::string& sql) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = raw ? sqlite3_errmsg(raw) : "out of memory";
    // A failed open usually still hands out a handle, which has to be closed; its message is
    // copied first because the text belongs to the handle.
    sqlite3_close(raw);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  // Another connection may hold a lock while it writes: SQLite then retries for up to 10 seconds
  // before it reports the database as busy.
  sqlite3_busy_timeout(db.get(), 10000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db.get()));
  }
  std::vector<std::string> values;
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    // The pointer lasts only until the next step, so the text is copied at once; it is null for an
    // SQL NULL.
    const unsigned char* text = sqlite3_column_text(statement, 0);
    values.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
  }
  sqlite3_finalize(statement);
  // The loop ends on any code but a row, so an error halfway through must be told from the regular
  // end, or a cut-off result would pass as whole.
  if (step != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db.get()));
  return values;
}

std::unique_ptr<PGconn, decltype(&PQfinish)> ConnectPostgres(const std::string& uri) {
  std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(uri.c_str()), PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    throw std::runtime_error("cannot connect to " + uri + ": " + PQerrorMessage(connection.get()));
  }
  return connection;
}

}  // namespace

std::vector<std::string> QueryColumn(const std::string& database, const std::string& sql) {
  // Searching back from position 0 tests the prefix alone; 7 is the length of "sqlite:".
  if (database.rfind("sqlite:", 0) == 0) return QuerySqlite(database.substr(7), sql);
  auto connection = ConnectPostgres(database);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                       PQclear);
  // A statement that gives no result set, such as a plain INSERT, ends here as an error; a query
  // that finds no rows does not.
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    throw std::runtime_error(sql + ": " + PQerrorMessage(connection.get()));
  }
  std::vector<std::string> values;
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    // PQgetvalue gives an empty string for NULL, so only PQgetisnull tells the two apart.
    values.push_back(PQgetisnull(result.get(), row, 0) ? "<null>"
                                                       : PQgetvalue(result.get(), row, 0));
  }
  return values;
}

long long QueryNumber(const std::string& database, const std::string& sql) {
  const auto values = QueryColumn(database, sql);
  if (values.empty()) throw std::runtime_error(sql + ": no row");
  // Text that is no number reads as 0, "<null>" included.
  return std::atoll(values.front().c_str());
}

void ExecutePostgres(const std::string& uri, const std::string& sql) {
  auto connection = ConnectPostgres(uri);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                       PQclear);
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    throw std::runtime_error(sql + ": " + PQerrorMessage(connection.get()));
  }
}

void Execute(const std::string& database, const std::string& sql) {
  if (database.rfind("sqlite:", 0) != 0) return ExecutePostgres(database, sql);
  const std::string path = database.substr(7);
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string message = raw ? sqlite3_errmsg(raw) : "out of memory";
    sqlite3_close(raw);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  sqlite3_busy_timeout(db.get(), 10000);
  char* message = nullptr;
  // Runs the statements in turn up to the first that fails.
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string detail = message ? message : sqlite3_errmsg(db.get());
    sqlite3_free(message);
    throw std::runtime_error(sql + ": " + detail);
  }
}

// Cuts at the first slash after the "://", so the scheme's own slashes don't count, and carries
// the query over: "h/one?k=v" after the scheme becomes "h/two?k=v" for "two".
std::string WithDatabase(const std::string& uri, const std::string& database) {
  const std::size_t authority = uri.find("://");
  const std::size_t slash = uri.find('/', authority == std::string::npos ? 0 : authority + 3);
  const std::size_t query = uri.find('?');
  std::string result = uri.substr(0, slash) + "/" + database;
  if (query != std::string::npos) result += uri.substr(query);
  return result;
}

}  // namespace stats::testing
