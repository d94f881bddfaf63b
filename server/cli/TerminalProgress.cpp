#include "TerminalProgress.h"

#include <unistd.h>

#include <algorithm>

namespace stats {

std::string ProgressLine(const std::string& what, std::int64_t done, std::int64_t total) {
  constexpr int width = 30;
  const std::int64_t shown = std::clamp<std::int64_t>(done, 0, std::max<std::int64_t>(total, 0));
  const int filled = total > 0 ? static_cast<int>(shown * width / total) : width;
  const int percent = total > 0 ? static_cast<int>(shown * 100 / total) : 100;
  std::string bar(static_cast<std::size_t>(filled), '=');
  if (filled < width) bar += '>';
  bar.resize(width, ' ');
  char counts[64];
  std::snprintf(counts, sizeof counts, "] %3d %% %lld of %lld", percent,
                static_cast<long long>(done), static_cast<long long>(total));
  return what + " [" + bar + counts;
}

TerminalProgress::TerminalProgress(std::string what, std::int64_t total)
    : what_(std::move(what)), total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
  if (!enabled_) return;
  Draw(lastDone_);
  std::fputc('\n', stderr);
}

void TerminalProgress::Update(std::int64_t done) {
  lastDone_ = done;
  if (!enabled_ || (done & 1023) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
  lastDraw_ = now;
  Draw(done);
}

void TerminalProgress::Draw(std::int64_t done) {
  drawn_ = true;
  std::fprintf(stderr, "\r%s", ProgressLine(what_, done, total_).c_str());
  std::fflush(stderr);
}

}  // namespace stats
