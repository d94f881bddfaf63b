#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `migrate`: shows a database's schema version and the steps this program would apply,
// and (without --check) applies them as serve does at start. Exit codes: 0 when the database is
// (or, with --check, could be brought) up to date, 1 when it cannot be opened, a step fails, or
// its schema is newer than this program's (then it is left as it was).
void AddMigrateCommand(CLI::App& app);

}  // namespace stats
