/*
 * Holds the shared ways a subcommand ends in failure, the help text on exit codes and the date
 * check for flags. Both failing functions write their message first and then throw
 * CLI::RuntimeError, so destructors run on the way out, which std::exit would not allow for local
 * objects. Compile-time checks tie the numbers used here to CLI11's own.
 */
#include "CommandLineErrors.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "EventLog.h"
#include "UtcDay.h"

namespace stats {

void FailCommand(const std::string& command, const std::string& message, int exitCode) {
  std::fprintf(stderr, "uninstall-stats %s: %s\n", command.c_str(), message.c_str());
  throw CLI::RuntimeError(exitCode);
}

void FailServe(const std::string& message, int exitCode) {
  LogEvent(LogPriority::Error, message);
  throw CLI::RuntimeError(exitCode);
}

static_assert(RefusedValueExit == static_cast<int>(CLI::ExitCodes::ValidationError),
              "a value refused after the parse exits as one that CLI11's checks refuse");

std::string ExitCodesHelp() {
  // The help text spells these codes as literals, so a CLI11 that numbered them otherwise must
  // stop the build rather than make the help wrong. 105 is covered by the assertion on
  // RefusedValueExit.
  static_assert(static_cast<int>(CLI::ExitCodes::ConversionError) == 104 &&
                    static_cast<int>(CLI::ExitCodes::RequiredError) == 106 &&
                    static_cast<int>(CLI::ExitCodes::ExtrasError) == 109 &&
                    static_cast<int>(CLI::ExitCodes::ArgumentMismatch) == 114,
                "the codes listed are CLI11's");
  return "Exit codes: 0 done; 1 the work failed (the database, a file, a code page); 2 (serve) a "
         "listen address cannot be opened; 104 a value of the wrong kind (a word for a number); "
         "105 a value refused (out of its range, not a date, not one of the choices, a --product "
         "that names no stored report); 106 a required flag or the subcommand missing; 109 an "
         "argument or flag the command does not know; 114 a flag without its value, or given "
         "more often than once.";
}

// CLI11 reads an empty string from a check as acceptance and any other as the error to show.
// 2024-02-29 gives "", while 2023-02-29 gives "not a date YYYY-MM-DD: 2023-02-29".
std::string CheckDate(const std::string& text) {
  return ParseUtcDay(text) ? std::string() : "not a date YYYY-MM-DD: " + text;
}

}  // namespace stats
