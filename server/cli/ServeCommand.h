#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `serve`: receives the program's reports over HTTP and stores them until SIGTERM or
// SIGINT. Exit codes: 0 after a clean stop, 1 when the database, the code page or the products
// file cannot be used, 2 when a listen address cannot be opened.
void AddServeCommand(CLI::App& app);

}  // namespace stats
