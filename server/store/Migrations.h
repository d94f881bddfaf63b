#pragma once

#include <vector>

namespace stats {

// One numbered schema step, from server/store/migrations/<backend>/NNNN_name.sql, embedded into
// the binary at build time. Versions count up from 1 without gaps.
struct Migration {
  int version;
  const char* name;
  const char* sql;
};

const std::vector<Migration>& SqliteMigrations();
const std::vector<Migration>& PostgresqlMigrations();

}  // namespace stats
