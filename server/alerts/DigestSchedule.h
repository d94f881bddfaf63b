#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stats {

// When the weekly digest is due, and which week it covers. Times are Unix milliseconds, days UTC
// day numbers; `offsetMs` is where the maker's clock stands against UTC (0: the digest goes by
// UTC, as the server does until it knows the maker's zone, which then gives the offset of the
// moment in question).

// 0 for Monday ... 6 for Sunday, from "mon" ... "sun" (any case); nullopt for anything else.
std::optional<int> ParseWeekday(std::string_view name);

// The weekday (0 Monday ... 6 Sunday) of a day number.
int WeekdayOf(std::int64_t day);

// The latest moment at or before `nowMs` that falls on `weekday` at `hour` o'clock.
std::int64_t LatestDigestMoment(std::int64_t nowMs, int weekday, int hour,
                                std::int64_t offsetMs = 0);

// A digest that was due less than this long ago still goes (a server started or restarted
// late); an older one is left out: its week is old news by then.
constexpr std::int64_t DigestCatchUpMs = 24 * 3600 * 1000;

// The week a digest due at `momentMs` covers: the 7 days before the day it is sent.
struct DigestWeek {
  std::int64_t firstDay = 0, lastDay = 0;
};
DigestWeek WeekBefore(std::int64_t momentMs, std::int64_t offsetMs = 0);

}  // namespace stats
