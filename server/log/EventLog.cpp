#include "EventLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "LogLineFormat.h"

namespace stats {

namespace {

LogLineStyle HostLogLineStyle() {
  struct stat standardError {};
  std::optional<StreamIdentity> identity;
  if (::fstat(STDERR_FILENO, &standardError) == 0) {
    identity = StreamIdentity{static_cast<std::uint64_t>(standardError.st_dev),
                              static_cast<std::uint64_t>(standardError.st_ino)};
  }
  return ChooseLogLineStyle(std::getenv("JOURNAL_STREAM"), identity);
}

}  // namespace

void LogEvent(LogPriority priority, const std::string& text) {
  // Decided once: standard error does not move while the server runs.
  static const LogLineStyle style = HostLogLineStyle();
  const std::string line = FormatLogLine(style, priority, std::time(nullptr), text);
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    // Nowhere is left to report a failing standard error to; the event is dropped.
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace stats
