/*
 * Converts between day numbers, Unix milliseconds and date text by integer arithmetic alone, so no
 * time zone setting affects the results. Two inverse conversions between day number and calendar
 * date carry the rest: formatting and month starts go from number to date, while parsing goes to a
 * number and back to prove that the date exists. Nothing here keeps state between calls.
 */
#include "UtcDay.h"

#include <cstdio>

namespace stats {

namespace {

struct CivilDate {
  std::int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// Howard Hinnant's days_from_civil and civil_from_days: exact for every date of the proleptic
// Gregorian calendar, through 400-year eras.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, so that a leap day comes last and January and February belong to
  // the year before: 2024-02-01 becomes day 337 of year 2023, and the result is 19754.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  // Division truncates toward zero, so a negative count is first moved down by an era less one
  // day: -1 gives era -1 and day 146096 of it.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2), month, day};
}

}  // namespace

std::int64_t DayOfMs(std::int64_t unixMs) {
  constexpr std::int64_t msPerDay = 86400000;
  // Floor division: a time before 1970 belongs to the day that began before it.
  return unixMs >= 0 ? unixMs / msPerDay : -((-unixMs + msPerDay - 1) / msPerDay);
}

std::int64_t MonthStart(std::int64_t day) { return day - (CivilFromDays(day).day - 1); }

std::string FormatUtcDay(std::int64_t day) {
  const CivilDate date = CivilFromDays(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(date.year),
                date.month, date.day);
  return text;
}

std::string FormatUtcTime(std::int64_t unixMs) {
  const std::int64_t day = DayOfMs(unixMs);
  // DayOfMs floors, so this stays within 0 to 86399999 before 1970 too: -1 is day -1 at
  // 23:59:59.999.
  const std::int64_t msOfDay = unixMs - day * 86400000;
  char text[48];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%03dZ", FormatUtcDay(day).c_str(),
                static_cast<int>(msOfDay / 3600000), static_cast<int>(msOfDay / 60000 % 60),
                static_cast<int>(msOfDay / 1000 % 60), static_cast<int>(msOfDay % 1000));
  return text;
}

std::optional<std::int64_t> ParseUtcDay(std::string_view text) {
  // The length is tested first, so the fixed positions exist and exactly eight characters are left
  // for the digits array.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int digits[8];
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    digits[n++] = text[i] - '0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[4] * 10 + digits[5];
  const int day = digits[6] * 10 + digits[7];
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::int64_t days = DaysFromCivil(year, month, day);
  // A day past the month's end (2023-02-29) comes back as another date.
  const CivilDate back = CivilFromDays(days);
  if (back.month != month || back.day != day) return std::nullopt;
  return days;
}

}  // namespace stats
