#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `redecode`: decodes the stored reports' raw bytes again with a list of code pages (after
// the list changed) and writes their texts and code pages back, in bounded batches. Exit codes:
// 0 when done, 1 when the database or a code page cannot be used, 105 when --product names no
// stored report.
void AddRedecodeCommand(CLI::App& app);

}  // namespace stats
