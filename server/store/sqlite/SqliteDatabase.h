#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stats {

// A SQLite call failed. `code` is the extended result code (SQLITE_BUSY, SQLITE_READONLY, ...).
class SqliteError : public std::runtime_error {
 public:
  SqliteError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

struct SqliteOpenOptions {
  bool readOnly = false;  // readers: never create, never write
  bool synchronousFull = true;
  std::chrono::milliseconds busyTimeout{5000};
  bool create = true;         // create the file when it is not there (unless readOnly)
  const char* vfs = nullptr;  // the name of a registered SQLite VFS; null for the default
};

// A connection of its own beside the writer's to a database the writer made (the pushes' ledger,
// the share links): the defaults, but a missing file is an error rather than made anew.
inline SqliteOpenOptions ExistingDatabaseOptions() {
  SqliteOpenOptions options;
  options.create = false;
  return options;
}

// Owns one sqlite3 connection, opened in WAL mode (readers never block the writer) with the
// given synchronous level and busy timeout. One thread at a time uses it. Move-only.
class SqliteDatabase {
 public:
  // Creates the file when needed (unless readOnly). Throws SqliteError naming the path.
  SqliteDatabase(const std::string& path, const SqliteOpenOptions& options = {});
  ~SqliteDatabase();
  SqliteDatabase(SqliteDatabase&& other) noexcept;
  SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::string& Path() const { return path_; }

  // Runs one or more statements without results. Throws SqliteError.
  void Exec(const char* sql);
  // Throws SqliteError with `what` as the primary text and SQLite's message as the detail.
  [[noreturn]] void Fail(const std::string& what, int code) const;

 private:
  void SetWalMode(std::chrono::milliseconds busyTimeout);

  sqlite3* db_ = nullptr;
  std::string path_;
};

// One prepared statement of a SqliteDatabase, reset after each use. Parameters are 1-based, as
// in SQLite; columns 0-based. The statement must not outlive its database.
class SqliteStatement {
 public:
  SqliteStatement(SqliteDatabase& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void BindInt(int index, std::int64_t value);
  void BindNull(int index);
  // Text and blobs are copied by SQLite only when it needs to: the bytes must stay valid until
  // the next Step or Reset.
  void BindText(int index, std::string_view text);
  void BindBlob(int index, std::string_view bytes);
  // The same, copied by SQLite at once: for values that do not live until the statement runs.
  void BindTextCopy(int index, std::string_view text);
  void BindBlobCopy(int index, std::string_view bytes);

  // True while a row is there to read; false when done. Throws SqliteError.
  bool Step();
  // Steps a statement that returns no row (or ignores them) and resets it.
  void Run();
  void Reset();
  // Run, but the values bound stay bound (and their memory SQLite's): for a statement whose
  // every value is bound again before each run.
  void RunKeepingValues();

  int ColumnCount() const;
  std::int64_t ColumnInt(int column) const;
  bool ColumnIsNull(int column) const;
  std::string_view ColumnText(int column) const;

 private:
  SqliteDatabase* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace stats
