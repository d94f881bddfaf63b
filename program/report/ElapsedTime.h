#pragma once

#include <cstdint>

// Times are GetTickCount values: milliseconds in an unsigned 32-bit counter that wraps to 0 about
// every 49.7 days. Differences are taken modulo 2^32, so a wrap between two readings does not
// disturb them.

inline std::uint32_t ElapsedMs(std::uint32_t start, std::uint32_t now) { return now - start; }

// Milliseconds left of a limit counted from start; 0 once the limit has been reached.
inline std::uint32_t RemainingMs(std::uint32_t start, std::uint32_t now, std::uint32_t limitMs) {
  const std::uint32_t elapsed = ElapsedMs(start, now);
  return elapsed < limitMs ? limitMs - elapsed : 0;
}
