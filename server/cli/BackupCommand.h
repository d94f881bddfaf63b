#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `backup`: a consistent, checked copy of a SQLite database, taken while the server runs
// and stores reports. A PostgreSQL database is named the pg_dump and pg_restore lines instead.
// Exit codes: 0 when the copy is in place, 1 when it could not be made (the output is there
// already without --force, the database cannot be read, or it is a PostgreSQL database).
void AddBackupCommand(CLI::App& app);

}  // namespace stats
