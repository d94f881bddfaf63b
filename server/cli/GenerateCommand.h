#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `generate`: fills a database with believable demo reports through the store's batch
// writes. Exit codes: 0 when all are stored, 1 when the database cannot take them.
void AddGenerateCommand(CLI::App& app);

}  // namespace stats
