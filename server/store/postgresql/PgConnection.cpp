#include "PgConnection.h"

#include <cstdlib>
#include <utility>

namespace stats {
namespace {

// libpq's messages run over several lines ("...\n\tThis probably means..."); the log takes one
// line per event, so every run of blanks that holds a line break becomes one blank.
std::string OneLine(const char* message) {
  std::string line;
  bool blank = false;
  for (const char* c = message ? message : ""; *c; ++c) {
    if (*c == '\n' || *c == '\r' || *c == '\t' || *c == ' ') {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line += *c;
  }
  return line;
}

}  // namespace

PgResult::~PgResult() { PQclear(result_); }

PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}

int PgResult::Rows() const { return PQntuples(result_); }

bool PgResult::IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

std::string_view PgResult::Value(int row, int column) const {
  return std::string_view(PQgetvalue(result_, row, column),
                          static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

long long PgResult::Int(int row, int column) const {
  return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

PgConnection::PgConnection(std::string uri) : uri_(std::move(uri)) { Connect(); }

PgConnection::~PgConnection() { PQfinish(conn_); }

PgConnection::PgConnection(PgConnection&& other) noexcept
    : uri_(std::move(other.uri_)),
      conn_(std::exchange(other.conn_, nullptr)),
      generation_(other.generation_) {}

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept {
  if (this != &other) {
    PQfinish(conn_);
    uri_ = std::move(other.uri_);
    conn_ = std::exchange(other.conn_, nullptr);
    generation_ = other.generation_;
  }
  return *this;
}

void PgConnection::Connect() {
  PQfinish(conn_);
  // These come before "dbname" so that the same settings in the URI, expanded from it, win.
  // Keepalives and the user timeout make a connection to a database host that vanished (no
  // reset ever arrives) fail within about half a minute instead of blocking the writer for good.
  const char* const keywords[] = {
      "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
      "keepalives_count", "tcp_user_timeout", "dbname",          nullptr};
  const char* const values[] = {"10", "1", "10", "5", "3", "30000", uri_.c_str(), nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  ++generation_;
  if (!conn_) throw PgError("cannot connect to PostgreSQL: out of memory", true);
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string detail = OneLine(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw PgError("cannot connect to PostgreSQL: " + detail, true);
  }
}

bool PgConnection::IsOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

void PgConnection::Reconnect() { Connect(); }

void PgConnection::Fail(const std::string& what, const PGresult* result) const {
  std::string detail = OneLine(result ? PQresultErrorMessage(result) : nullptr);
  if (detail.empty()) detail = OneLine(PQerrorMessage(conn_));
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // A statement's own error leaves the connection usable; anything else (the server went away,
  // was restarted, terminated this backend) leaves it broken.
  const bool lost = PQstatus(conn_) != CONNECTION_OK ||
                    (state && std::string_view(state).substr(0, 2) == "57") ||
                    (state && std::string_view(state).substr(0, 2) == "08");
  throw PgError(what + ": " + detail, lost, state ? state : "");
}

PgResult PgConnection::Exec(const std::string& sql) {
  PgResult result(PQexec(conn_, sql.c_str()));
  const ExecStatusType status = PQresultStatus(result.Handle());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    Fail("PostgreSQL statement failed", result.Handle());
  }
  return result;
}

namespace {

// The parameters in the form libpq takes. libpq reads a text parameter up to its NUL, so text
// values are copied into strings that have one; binary values are taken with their length.
struct Marshalled {
  explicit Marshalled(const std::vector<PgParam>& params) {
    texts.reserve(params.size());
    values.reserve(params.size());
    lengths.reserve(params.size());
    formats.reserve(params.size());
    for (const PgParam& param : params) {
      if (!param.value) {
        values.push_back(nullptr);
      } else if (param.binary) {
        values.push_back(param.value->data());
      } else {
        values.push_back(texts.emplace_back(*param.value).c_str());
      }
      lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
      formats.push_back(param.binary ? 1 : 0);
    }
  }
  int Count() const { return static_cast<int>(values.size()); }

  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
};

}  // namespace

PgResult PgConnection::Exec(const std::string& sql, const std::vector<PgParam>& params) {
  const Marshalled marshalled(params);
  PgResult result(PQexecParams(conn_, sql.c_str(), marshalled.Count(), nullptr,
                               marshalled.values.data(), marshalled.lengths.data(),
                               marshalled.formats.data(), 0));
  const ExecStatusType status = PQresultStatus(result.Handle());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    Fail("PostgreSQL statement failed", result.Handle());
  }
  return result;
}

void PgConnection::Prepare(const std::string& name, const std::string& sql) {
  PgResult result(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
  if (PQresultStatus(result.Handle()) != PGRES_COMMAND_OK) {
    Fail("cannot prepare PostgreSQL statement " + name, result.Handle());
  }
}

PgResult PgConnection::ExecPrepared(const std::string& name, const std::vector<PgParam>& params) {
  const Marshalled marshalled(params);
  PgResult result(PQexecPrepared(conn_, name.c_str(), marshalled.Count(), marshalled.values.data(),
                                 marshalled.lengths.data(), marshalled.formats.data(), 0));
  const ExecStatusType status = PQresultStatus(result.Handle());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    Fail("PostgreSQL statement " + name + " failed", result.Handle());
  }
  return result;
}

}  // namespace stats
