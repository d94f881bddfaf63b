#pragma once

#include <string>
#include <vector>

#include "Migrations.h"

namespace stats {

// Where a database's schema stands against the migrations this program holds.
struct SchemaPlan {
  int current = 0;                 // the version the database records (0: none yet)
  int newest = 0;                  // the newest this program knows
  std::vector<Migration> pending;  // the steps after `current`, in order
  bool Newer() const { return current > newest; }
};

// Plain: the plan for a database at `current`.
SchemaPlan PlanMigrations(const std::vector<Migration>& migrations, int current);

// Reads the schema version of an existing database ("sqlite:PATH", never created, or a
// PostgreSQL URI) without changing anything, and plans against this backend's migrations.
// Throws std::runtime_error when it cannot be opened or read.
SchemaPlan ReadSchemaPlan(const std::string& database);

// Applies the pending migrations as serve does at start (one transaction; on PostgreSQL under
// the advisory lock that keeps servers starting together from applying a step twice). Refuses,
// before any change, a database of a newer schema. Never creates a SQLite file. Returns the
// version the database holds afterwards. Throws std::runtime_error.
int MigrateDatabase(const std::string& database);

}  // namespace stats
