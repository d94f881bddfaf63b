#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace stats {

// A progress bar on standard error for the long commands (export to a file, generate). It draws
// only when standard error is a terminal, at most five times a second, and ends its line when
// destroyed. One thread uses it.
class TerminalProgress {
 public:
  // `what` names the work ("exporting"); `total` is the count at 100 %.
  TerminalProgress(std::string what, std::int64_t total);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Cheap enough to call for every item: looks at the clock once in 1024 calls.
  void Update(std::int64_t done);

 private:
  void Draw(std::int64_t done);

  std::string what_;
  std::int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::int64_t lastDone_ = 0;
  std::chrono::steady_clock::time_point lastDraw_;
};

// The bar's line for `done` of `total`, 30 columns wide: "exporting [=====>    ]  42 % 420 of
// 1000".
std::string ProgressLine(const std::string& what, std::int64_t done, std::int64_t total);

}  // namespace stats
