/*
 * Finds the latest due moment and its week by shifting to local time, counting whole days and
 * shifting back.
 */
#include "DigestSchedule.h"

#include <cctype>
#include <string>

namespace stats {

namespace {

constexpr std::int64_t DayMs = 24 * 3600 * 1000;
constexpr std::int64_t HourMs = 3600 * 1000;

// Rounds down for a positive `by`: -1 ms belongs to day -1, where plain division gives 0.
std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by < 0 ? 1 : 0);
}

}  // namespace

std::optional<int> ParseWeekday(std::string_view name) {
  static const char* const names[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int day = 0; day < 7; ++day) {
    if (lower == names[day]) return day;
  }
  return std::nullopt;
}

// The second modulo lifts negative remainders: day -4 gives -1, then 6, a Sunday.
int WeekdayOf(std::int64_t day) {
  // Day 0, 1970-01-01, was a Thursday.
  return static_cast<int>(((day + 3) % 7 + 7) % 7);
}

std::int64_t LatestDigestMoment(std::int64_t nowMs, int weekday, int hour, std::int64_t offsetMs) {
  const std::int64_t local = nowMs + offsetMs;
  const std::int64_t today = FloorDiv(local, DayMs);
  // On a Wednesday (2) with Friday (4) wanted, this goes back 5 days.
  const std::int64_t day = today - (WeekdayOf(today) - weekday + 7) % 7;
  std::int64_t moment = day * DayMs + hour * HourMs;
  // Today is the weekday, but the hour is still to come.
  if (moment > local) moment -= 7 * DayMs;
  return moment - offsetMs;
}

DigestWeek WeekBefore(std::int64_t momentMs, std::int64_t offsetMs) {
  const std::int64_t sent = FloorDiv(momentMs + offsetMs, DayMs);
  return DigestWeek{sent - 7, sent - 1};
}

}  // namespace stats
