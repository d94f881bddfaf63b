#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `token`: writes a new random dashboard token to a file that only its owner may read, for
// `serve --dashboard-token-file`. Exit codes: 0 when written, 1 when the file exists (without
// --force) or cannot be written.
void AddTokenCommand(CLI::App& app);

}  // namespace stats
