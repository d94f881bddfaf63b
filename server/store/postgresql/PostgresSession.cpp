#include <memory>
#include <string>
#include <vector>

#include "PgConnection.h"
#include "SqlSession.h"

namespace stats {

namespace {

// Rewrites `?` into libpq's numbered parameters, `{LIKE}` into ILIKE, and drops `{SCAN}`
// (PostgreSQL's planner chooses between the index and a scan from its statistics itself).
std::string PostgresSql(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int number = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '?') {
      out += '$' + std::to_string(++number);
    } else if (sql.compare(i, 6, "{LIKE}") == 0) {
      out += "ILIKE";
      i += 5;
    } else if (sql.compare(i, 6, "{SCAN}") == 0) {
      i += 5;
    } else {
      out += sql[i];
    }
  }
  return out;
}

struct BoundParams {
  std::vector<std::string> texts;
  std::vector<PgParam> params;

  explicit BoundParams(const std::vector<SqlValue>& values) {
    texts.reserve(values.size());
    for (const SqlValue& value : values) {
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        texts.push_back(std::to_string(*number));
      } else {
        texts.push_back(std::get<std::string>(value));
      }
    }
    for (const std::string& text : texts) params.push_back(PgParam{text, false});
  }
};

void ReadRows(const PgResult& result, std::vector<SqlRow>& rows) {
  const int columns = PQnfields(result.Handle());
  for (int r = 0; r < result.Rows(); ++r) {
    SqlRow row;
    row.values.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      if (!result.IsNull(r, c))
        row.values[static_cast<std::size_t>(c)] = std::string(result.Value(r, c));
    }
    rows.push_back(std::move(row));
  }
}

// A server-side cursor in a read-only transaction of its own, fetched a block at a time, so that
// neither side holds more than one block of rows.
class PostgresRowStream : public SqlRowStream {
 public:
  static constexpr int BlockRows = 2000;

  PostgresRowStream(PgConnection& connection, const std::string& sql,
                    const std::vector<SqlValue>& params)
      : connection_(connection) {
    connection_.Exec("BEGIN READ ONLY");
    open_ = true;
    BoundParams bound(params);
    connection_.Exec("DECLARE report_rows NO SCROLL CURSOR FOR " + PostgresSql(sql), bound.params);
  }

  ~PostgresRowStream() override {
    if (!open_) return;
    try {
      connection_.Exec("ROLLBACK");
    } catch (const PgError&) {
      // The connection broke; the next statement of the session reconnects, and the server has
      // ended the transaction with the connection.
    }
  }

  bool Next(SqlRow& row) override {
    if (next_ == block_.size()) {
      if (done_) return false;
      block_.clear();
      next_ = 0;
      ReadRows(connection_.Exec("FETCH " + std::to_string(BlockRows) + " FROM report_rows"),
               block_);
      if (block_.size() < static_cast<std::size_t>(BlockRows)) Finish();
      if (block_.empty()) return false;
    }
    row = std::move(block_[next_++]);
    return true;
  }

 private:
  void Finish() {
    done_ = true;
    connection_.Exec("COMMIT");
    open_ = false;
  }

  PgConnection& connection_;
  std::vector<SqlRow> block_;
  std::size_t next_ = 0;
  bool done_ = false;
  bool open_ = false;
};

class PostgresSession : public SqlSession {
 public:
  explicit PostgresSession(const std::string& uri) : connection_(uri) {}

  std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    Reopen();
    BoundParams bound(params);
    std::vector<SqlRow> rows;
    ReadRows(connection_.Exec(PostgresSql(sql), bound.params), rows);
    return rows;
  }

  std::unique_ptr<SqlRowStream> Stream(const std::string& sql,
                                       const std::vector<SqlValue>& params) override {
    Reopen();
    return std::make_unique<PostgresRowStream>(connection_, sql, params);
  }

 private:
  // A reader kept by the page between requests outlives a restart of the database server.
  void Reopen() {
    if (!connection_.IsOpen()) connection_.Reconnect();
  }

  PgConnection connection_;
};

}  // namespace

std::unique_ptr<SqlSession> OpenPostgresSession(const std::string& uri) {
  return std::make_unique<PostgresSession>(uri);
}

}  // namespace stats
