/*
 * Answers read queries from a SQLite file opened read-only, with each column given as text or as
 * no value for NULL. SqliteRowStream fills in the placeholders of the SQL, binds the parameters
 * and steps through the rows. Query collects such a stream into a vector, while Stream hands it to
 * the caller, still running on the session's connection.
 */
#include <memory>
#include <string>
#include <vector>

#include "SqlSession.h"
#include "SqliteDatabase.h"

namespace stats {

namespace {

// The search resumes where the replacement begins, so `to` must not contain `from`, or the loop
// would never end.
void ReplaceAll(std::string& sql, const std::string& from, const std::string& to) {
  for (std::size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at)) {
    sql.replace(at, from.size(), to);
  }
}

std::string Placeholders(std::string sql) {
  // SQLite's LIKE already ignores the case of ASCII letters.
  ReplaceAll(sql, "{LIKE}", "LIKE");
  // NOT INDEXED forbids SQLite to use an index on the table it follows.
  ReplaceAll(sql, "{SCAN}", "NOT INDEXED");
  return sql;
}

// Owns a statement and the parameters it was bound to (SQLite reads them at each step).
class SqliteRowStream : public SqlRowStream {
 public:
  SqliteRowStream(SqliteDatabase& db, const std::string& sql, std::vector<SqlValue> params)
      : sql_(Placeholders(sql)), params_(std::move(params)), statement_(db, sql_.c_str()) {
    for (std::size_t i = 0; i < params_.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<std::int64_t>(&params_[i])) {
        statement_.BindInt(index, *number);
      } else {
        statement_.BindText(index, std::get<std::string>(params_[i]));
      }
    }
  }

  bool Next(SqlRow& row) override {
    if (!statement_.Step()) return false;
    const int columns = statement_.ColumnCount();
    // The caller may pass the same row again, as Query does: each value is set or reset below, so
    // nothing of the row before stays.
    row.values.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      auto& value = row.values[static_cast<std::size_t>(c)];
      if (statement_.ColumnIsNull(c)) {
        value.reset();
      } else {
        value = std::string(statement_.ColumnText(c));
      }
    }
    return true;
  }

 private:
  // The order of these members matters: the statement is prepared from sql_ and bound to the texts
  // in params_, so it is built after them and destroyed before them.
  std::string sql_;
  std::vector<SqlValue> params_;
  SqliteStatement statement_;
};

class SqliteSession : public SqlSession {
 public:
  explicit SqliteSession(const std::string& path) : db_(path, ReadOptions()) {}

  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    SqliteRowStream stream(db_, sql, params);
    std::vector<SqlRow> rows;
    SqlRow row;
    while (stream.Next(row)) rows.push_back(row);
    return rows;
  }

  std::unique_ptr<SqlRowStream> Stream(const std::string& sql,
                                       const std::vector<SqlValue>& params) override {
    return std::make_unique<SqliteRowStream>(db_, sql, params);
  }

 private:
  static SqliteOpenOptions ReadOptions() {
    SqliteOpenOptions options;
    options.readOnly = true;
    return options;
  }

  SqliteDatabase db_;
};

}  // namespace

std::unique_ptr<SqlSession> OpenSqliteSession(const std::string& path) {
  return std::make_unique<SqliteSession>(path);
}

}  // namespace stats
