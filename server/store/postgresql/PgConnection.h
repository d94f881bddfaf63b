#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// A libpq call failed. `connectionLost` tells a broken connection (server restarted, network)
// from an error of the statement itself.
class PgError : public std::runtime_error {
 public:
  PgError(const std::string& what, bool connectionLost, std::string sqlState = {})
      : std::runtime_error(what), connectionLost_(connectionLost), sqlState_(std::move(sqlState)) {}
  bool ConnectionLost() const { return connectionLost_; }
  const std::string& SqlState() const { return sqlState_; }

 private:
  bool connectionLost_;
  std::string sqlState_;
};

// Owns one PGresult. Values are in text form unless the query asked for binary results.
class PgResult {
 public:
  explicit PgResult(PGresult* result = nullptr) : result_(result) {}
  ~PgResult();
  PgResult(PgResult&& other) noexcept;
  PgResult& operator=(PgResult&& other) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  PGresult* Handle() const { return result_; }
  int Rows() const;
  bool IsNull(int row, int column) const;
  std::string_view Value(int row, int column) const;
  long long Int(int row, int column) const;

 private:
  PGresult* result_;
};

// One query parameter: text form (UTF-8 text, numbers) or binary (bytea); nullopt is SQL NULL.
// Binary bytes must stay valid during the call; text is copied.
struct PgParam {
  std::optional<std::string_view> value;
  bool binary = false;
};

// Owns one libpq connection, opened from any libpq URI or connection string. One thread at a
// time uses it. Move-only. A connection that broke is opened again by Reconnect().
class PgConnection {
 public:
  // Connects (with a connect timeout of 10 s and TCP keepalives unless the URI sets its own).
  // Throws PgError.
  explicit PgConnection(std::string uri);
  ~PgConnection();
  PgConnection(PgConnection&& other) noexcept;
  PgConnection& operator=(PgConnection&& other) noexcept;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  PGconn* Handle() const { return conn_; }
  // False after the connection broke.
  bool IsOpen() const;
  // Drops the connection and opens a new one. Throws PgError.
  void Reconnect();

  // Runs SQL (one or more statements when there are no parameters) and returns the last result.
  // Throws PgError for anything but a command or tuples result.
  PgResult Exec(const std::string& sql);
  PgResult Exec(const std::string& sql, const std::vector<PgParam>& params);
  // Prepares one statement under `name` for ExecPrepared; a new connection (Reconnect) has none,
  // which Generation() tells. Throws PgError.
  void Prepare(const std::string& name, const std::string& sql);
  PgResult ExecPrepared(const std::string& name, const std::vector<PgParam>& params);
  // Counts the connections made; prepared statements belong to one generation.
  std::uint64_t Generation() const { return generation_; }

 private:
  [[noreturn]] void Fail(const std::string& what, const PGresult* result) const;
  void Connect();

  std::string uri_;
  PGconn* conn_ = nullptr;
  std::uint64_t generation_ = 0;
};

}  // namespace stats
