#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "LogPriority.h"

namespace stats {

// How the server writes its log lines, decided once from where standard error goes.
enum class LogLineStyle {
  // Standard error read by a person or a file: each line begins with its UTC time
  // ("2026-12-31T15:04:05Z ...").
  Timestamped,
  // Standard error is systemd's journal stream: the journal stamps each line itself, so a line
  // carries no time but a syslog priority prefix ("<3>..."), which the journal takes as the
  // line's priority (sd-daemon(3)); `journalctl -p err` then finds the errors.
  Journal,
};

// A stream by the identity fstat gives it.
struct StreamIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The style for a process whose environment holds `journalStream` (JOURNAL_STREAM, nullptr when
// unset) and whose standard error is `standardError` (nullopt when it cannot be told). systemd
// sets JOURNAL_STREAM to "DEVICE:INODE" of the stream it connected to the journal; a child whose
// standard error was sent elsewhere (`2>file` in a unit's shell) inherits the variable, so the
// journal's style is taken only when the two name the same stream, as systemd.exec(5) asks.
LogLineStyle ChooseLogLineStyle(const char* journalStream,
                                const std::optional<StreamIdentity>& standardError);

// The bytes written for one event at `at` (seconds since 1970 UTC), ending in a newline. In the
// journal's style every line of a text of several lines (a database's message may have a detail
// line) gets the prefix, so that none falls back to the stream's default priority, and a text's
// trailing newlines are dropped; the timestamped style is one time, then the text as it is.
std::string FormatLogLine(LogLineStyle style, LogPriority priority, std::time_t at,
                          const std::string& text);

}  // namespace stats
