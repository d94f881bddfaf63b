#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace stats {

// The --database option that every subcommand takes, with the same help text and environment
// variable (UNINSTALL_STATS_DATABASE); `database` holds the default and receives the value.
CLI::Option* AddDatabaseOption(CLI::App& command, std::string& database);

}  // namespace stats
