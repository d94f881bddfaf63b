#pragma once

#include <functional>
#include <string>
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

// The part of bringing a schema up to date that both backends share, run by each inside its own
// transaction and lock: applies, through `exec`, every step of `migrations` after `current` (the
// version the database holds), in order, and returns the newest version, which the caller then
// records. Throws std::runtime_error when `current` is newer than every step (the database was
// written by a newer program; `database` names it in the message) or when a step fails (its name
// and the backend's message).
int ApplyMigrations(const std::vector<Migration>& migrations, int current,
                    const std::string& database, const std::function<void(const char* sql)>& exec);

}  // namespace stats
