#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `export`: writes the stored reports of a product and period as CSV or JSON lines, to
// standard output or a file. Exit codes: 0 when all is written, 1 when the database cannot be
// read or the output cannot be written, 105 when --product names no stored report.
void AddExportCommand(CLI::App& app);

}  // namespace stats
