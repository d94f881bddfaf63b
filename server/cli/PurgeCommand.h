#pragma once

#include <CLI/CLI.hpp>

namespace stats {

// Adds `purge`: deletes one product's reports with their daily counts and typed texts, all of
// them or up to a day. Exit codes: 0 when done, 1 when the database cannot do it, 105 when
// --product names no stored report (nothing is deleted).
void AddPurgeCommand(CLI::App& app);

}  // namespace stats
