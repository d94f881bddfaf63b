#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `serve`: receives the program's reports over HTTP and stores them until SIGTERM or
// SIGINT. Exit codes: 0 after a clean stop, 1 when the database, the code page, the products
// file, the token file or the sign-in link file cannot be used, 2 when a listen address cannot
// be opened; a flag out of its range exits 105 (CLI11's code for a value it refuses).
void AddServeCommand(CLI::App& app);

}  // namespace stats
