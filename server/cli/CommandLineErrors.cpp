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

std::string CheckDate(const std::string& text) {
  return ParseUtcDay(text) ? std::string() : "not a date YYYY-MM-DD: " + text;
}

}  // namespace stats
