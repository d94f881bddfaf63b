#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace stats {

// A query parameter: an integer or a UTF-8 text.
using SqlValue = std::variant<std::int64_t, std::string>;

// One result row, every value in text form (NULL as nullopt).
struct SqlRow {
  std::vector<std::optional<std::string>> values;

  bool IsNull(std::size_t column) const { return !values.at(column); }
  const std::string& Text(std::size_t column) const;
  std::int64_t Int(std::size_t column) const;
};

// Rows read from the database while they are taken, in constant memory.
class SqlRowStream {
 public:
  virtual ~SqlRowStream() = default;
  // False after the last row. Throws std::runtime_error.
  virtual bool Next(SqlRow& row) = 0;
};

// The one thing that differs between the backends for reading: how a query runs. The SQL is
// written once, with `?` for each parameter (never inside a literal), ILIKE written as
// `{LIKE}`, and `{SCAN}` after a table name where reading the whole table is known to be cheaper
// than its indexes (SQLite's NOT INDEXED; nothing on PostgreSQL, whose planner has statistics). One
// thread at a time; a stream belongs to the session and must end (be destroyed) before the session
// runs anything else.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual std::vector<SqlRow> Query(const std::string& sql,
                                    const std::vector<SqlValue>& params) = 0;
  virtual std::unique_ptr<SqlRowStream> Stream(const std::string& sql,
                                               const std::vector<SqlValue>& params) = 0;
};

// A session on a SQLite file opened read-only (the file must exist), and one on a libpq URI.
std::unique_ptr<SqlSession> OpenSqliteSession(const std::string& path);
std::unique_ptr<SqlSession> OpenPostgresSession(const std::string& uri);

}  // namespace stats
