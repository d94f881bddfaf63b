#include "SqliteDatabase.h"

#include <limits>
#include <thread>
#include <utility>

#include "SqliteProcessSettings.h"

namespace stats {

SqliteDatabase::SqliteDatabase(const std::string& path, const SqliteOpenOptions& options)
    : path_(path) {
  // Must come before the open, which initialises the library by itself.
  ApplySqliteProcessSettings();
  // readOnly wins over create. NOMUTEX leaves the connection without a lock of its own, so its
  // users must take turns.
  const int flags =
      (options.readOnly ? SQLITE_OPEN_READONLY
                        : SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0)) |
      SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags, options.vfs);
  if (code != SQLITE_OK) {
    // A failed open usually still returns a handle, which holds the message and must be closed; it
    // is null when SQLite could not allocate one.
    const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError("cannot open SQLite database " + path + ": " + detail, code);
  }
  sqlite3_extended_result_codes(db_, 1);
  const auto timeout = options.busyTimeout.count();
  // SQLite takes an int: 3000000000 ms becomes 2147483647 instead of wrapping to a negative
  // number, which would turn waiting off.
  sqlite3_busy_timeout(db_, timeout > std::numeric_limits<int>::max()
                                ? std::numeric_limits<int>::max()
                                : static_cast<int>(timeout));
  // The destructor does not run for an object whose constructor throws, so the connection is
  // closed here.
  try {
    // A reader cannot change the journal mode; the writer has set WAL in the file for good.
    if (!options.readOnly) SetWalMode(options.busyTimeout);
    // This level belongs to the connection, not the file, so each open sets it.
    Exec(options.synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

void SqliteDatabase::SetWalMode(std::chrono::milliseconds busyTimeout) {
  // Switching a new file to WAL takes an exclusive lock, and SQLite answers SQLITE_BUSY at once
  // instead of waiting through the busy handler; so the wait is here, as long as the timeout.
  const auto end = std::chrono::steady_clock::now() + busyTimeout;
  // The deadline is checked only after a failure, so even a zero timeout gets one attempt.
  while (true) {
    try {
      Exec("PRAGMA journal_mode=WAL");
      return;
    } catch (const SqliteError& error) {
      // The low byte is the primary code: SQLITE_BUSY_RECOVERY is 261, and 261 & 0xFF is 5,
      // SQLITE_BUSY.
      if ((error.Code() & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= end) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

SqliteDatabase::~SqliteDatabase() {
  // Every statement is finalised by its owner before this, so the close cannot be refused.
  if (db_) sqlite3_close(db_);
}

// Statements keep the address of the SqliteDatabase, not its handle, so move a database before
// preparing statements on it.
SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
  // Without this check a self-move would close the handle and then keep it.
  if (this != &other) {
    if (db_) sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

void SqliteDatabase::Exec(const char* sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    // Copied before the free, since the message is SQLite's memory.
    const std::string detail = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    throw SqliteError("SQLite database " + path_ + ": " + detail, code);
  }
}

// Call this right after the failure: another call on the connection may replace the message.
void SqliteDatabase::Fail(const std::string& what, int code) const {
  throw SqliteError(what + " in SQLite database " + path_ + ": " + sqlite3_errmsg(db_), code);
}

// Only the first statement in `sql` is compiled. On failure SQLite leaves statement_ null, so the
// throw leaks nothing.
SqliteStatement::SqliteStatement(SqliteDatabase& db, const char* sql) : db_(&db) {
  const int code =
      sqlite3_prepare_v3(db.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (code != SQLITE_OK) db.Fail(std::string("cannot prepare \"") + sql + "\"", code);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

void SqliteStatement::BindInt(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
}

void SqliteStatement::BindNull(int index) { sqlite3_bind_null(statement_, index); }

// A view with a null data pointer is bound as NULL; an empty view into a real string is bound as
// empty text.
void SqliteStatement::BindText(int index, std::string_view text) {
  sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void SqliteStatement::BindBlob(int index, std::string_view bytes) {
  // An empty value must still be a blob, not NULL: SQLite binds NULL for a null pointer.
  static const char empty = 0;
  sqlite3_bind_blob64(statement_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                      SQLITE_STATIC);
}

void SqliteStatement::BindTextCopy(int index, std::string_view text) {
  sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::BindBlobCopy(int index, std::string_view bytes) {
  static const char empty = 0;
  sqlite3_bind_blob64(statement_, index, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                      SQLITE_TRANSIENT);
}

bool SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // The message must be taken before the reset, which may replace it.
  const std::string detail = sqlite3_errmsg(db_->Handle());
  // After the reset the statement can be bound and run again, though its old values are still
  // bound.
  sqlite3_reset(statement_);
  throw SqliteError(std::string("cannot run \"") + sqlite3_sql(statement_) +
                        "\" in SQLite database " + db_->Path() + ": " + detail,
                    code);
}

void SqliteStatement::Run() {
  while (Step()) {
  }
  Reset();
}

void SqliteStatement::RunKeepingValues() {
  while (Step()) {
  }
  // Pointers given to BindText and BindBlob stay bound and may dangle from here on, until they are
  // bound again.
  sqlite3_reset(statement_);
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  // Cleared parameters read as NULL, so one forgotten in the next use cannot repeat an old value.
  sqlite3_clear_bindings(statement_);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(statement_); }

std::int64_t SqliteStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(statement_, column);
}

// Ask this before reading the column as another type: after a conversion SQLite leaves the
// reported type undefined.
bool SqliteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string_view SqliteStatement::ColumnText(int column) const {
  // The text comes first because it may convert the value, and the size must be that of the
  // converted bytes. The view is valid until the next Step or Reset.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

}  // namespace stats
