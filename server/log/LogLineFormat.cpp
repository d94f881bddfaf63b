/*
 * Decides how a log line looks and builds its bytes. ChooseLogLineStyle parses the journal's
 * "DEVICE:INODE" text and compares it with the identity of standard error; anything missing or
 * malformed gives the timestamped style. FormatLogLine then takes that style as an argument, and
 * nothing is kept between calls.
 */
#include "LogLineFormat.h"

#include <algorithm>
#include <cstring>

namespace stats {

namespace {

// A whole decimal number from `text` up to `end`, nullopt for anything else (no sign, no blank).
std::optional<std::uint64_t> DecimalNumber(const char* text, const char* end) {
  if (text == end) return std::nullopt;
  std::uint64_t value = 0;
  for (const char* at = text; at != end; ++at) {
    if (*at < '0' || *at > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(*at - '0');
    // Checked before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, a digit 5 passes and gives exactly UINT64_MAX, while a digit 6 lowers
    // the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<StreamIdentity> ParseJournalStream(const char* text) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return std::nullopt;
  const auto device = DecimalNumber(text, colon);
  // The split is at the first colon, so a second one lands in this part and fails as a non-digit.
  const auto inode = DecimalNumber(colon + 1, colon + std::strlen(colon));
  if (!device || !inode) return std::nullopt;
  return StreamIdentity{*device, *inode};
}

}  // namespace

LogLineStyle ChooseLogLineStyle(const char* journalStream,
                                const std::optional<StreamIdentity>& standardError) {
  if (journalStream == nullptr || !standardError) return LogLineStyle::Timestamped;
  const std::optional<StreamIdentity> journal = ParseJournalStream(journalStream);
  const bool same =
      journal && journal->device == standardError->device && journal->inode == standardError->inode;
  return same ? LogLineStyle::Journal : LogLineStyle::Timestamped;
}

std::string FormatLogLine(LogLineStyle style, LogPriority priority, std::time_t at,
                          const std::string& text) {
  if (style == LogLineStyle::Timestamped) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc);
    return std::string(stamp, length) + text + '\n';
  }
  const std::string prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n') --end;
  std::string line;
  std::size_t start = 0;
  while (true) {
    // npos, when no newline is left, is past `end` too.
    const std::size_t stop = std::min(text.find('\n', start), end);
    line += prefix;
    line.append(text, start, stop - start);
    line += '\n';
    // "a\n\nb" stops at 1, 2 and 4, giving three prefixed lines. An empty text, or one of newlines
    // only, has end 0 and leaves after one line holding just the prefix.
    if (stop == end) break;
    start = stop + 1;
  }
  return line;
}

}  // namespace stats
