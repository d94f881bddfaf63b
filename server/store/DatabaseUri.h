#pragma once

#include <string>

namespace stats {

// Where the reports are kept: "sqlite:PATH" (target is the file path) or a libpq connection URI
// "postgresql://..." / "postgres://..." (target is the whole URI, given to libpq as it is).
struct DatabaseUri {
  enum Kind { Sqlite, Postgresql } kind;
  std::string target;
};

constexpr const char* DefaultDatabase = "sqlite:reports.db";

// Throws std::invalid_argument for anything else, or "sqlite:" without a path.
DatabaseUri ParseDatabaseUri(const std::string& database);

}  // namespace stats
