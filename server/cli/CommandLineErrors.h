#pragma once

#include <string>

namespace stats {

// How a subcommand fails: it says why on standard error, then throws CLI::RuntimeError, which
// carries the exit code to main (app.exit returns it).

// "uninstall-stats COMMAND: MESSAGE" on standard error, then `exitCode`.
[[noreturn]] void FailCommand(const std::string& command, const std::string& message,
                              int exitCode = 1);

// serve's failure: its standard error is its event log, so the message is an error of that log
// (with its time or its priority, as every other event), then `exitCode`.
[[noreturn]] void FailServe(const std::string& message, int exitCode);

// CLI11's check of a date flag (a UTC day, YYYY-MM-DD): the error text when it is none, "" when
// it is one.
std::string CheckDate(const std::string& text);

}  // namespace stats
