#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace stats {

// How long a store waits after a failed attempt to reach its database before it tries again.
// Meanwhile every batch fails at once (its reports get 503 and are mailed by the program), so
// that a database coming back from a crash gets a handful of connections instead of one per
// batch (about a thousand a second under load), and the first report after it is back waits at
// most one pause.
struct ReconnectSchedule {
  std::chrono::milliseconds first{25};
  std::chrono::milliseconds ceiling{2000};
};

// The longest pause after `failures` failed attempts in a row (1 or more): the first pause
// doubled for each failure after the first, up to the ceiling.
constexpr std::chrono::milliseconds ReconnectPauseCeiling(std::uint32_t failures,
                                                          ReconnectSchedule schedule = {}) {
  std::chrono::milliseconds pause = schedule.first;
  for (std::uint32_t i = 1; i < failures && pause < schedule.ceiling; ++i) pause *= 2;
  return std::min(pause, schedule.ceiling);
}

// The pause itself, with "equal jitter": half the ceiling for sure and the other half scaled by
// `unit` (a random number in [0, 1)), so that servers that lost the database at one moment do
// not all come back at the same one, and none tries more often than every half ceiling.
constexpr std::chrono::milliseconds ReconnectPause(std::uint32_t failures, double unit,
                                                   ReconnectSchedule schedule = {}) {
  const std::chrono::milliseconds ceiling = ReconnectPauseCeiling(failures, schedule);
  const double share = unit < 0 ? 0 : unit >= 1 ? 1 : unit;
  const auto half = ceiling / 2;
  return half + std::chrono::milliseconds(static_cast<std::int64_t>(
                    static_cast<double>((ceiling - half).count()) * share));
}

}  // namespace stats
