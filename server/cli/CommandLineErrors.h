#pragma once

#include <string>

namespace stats {

// How a subcommand fails: it says why on standard error, then throws CLI::RuntimeError, which
// carries the exit code to main (app.exit returns it).

// A value the command refuses (a flag out of its range, not a date, a --product that names no
// stored report): CLI11's code for a value its check refuses, so that a maker's script sees one
// code for a refused value whichever side refused it.
constexpr int RefusedValueExit = 105;

// The exit codes every subcommand shares, as its --help ends with them: 1 for a failure of the
// work itself, 2 for serve's listen address, and CLI11's for a command line it cannot take (104,
// 105, 106, 109 and 114: those its parse can give with the flags defined here; no flag needs or
// excludes another, so 107 and 108 never come). Each command's header says which it returns.
std::string ExitCodesHelp();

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
