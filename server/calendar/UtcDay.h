#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stats {

// Days in UTC: the day number (days since 1970-01-01) of a time, the first day of its calendar
// month, and dates as the page, the API and the exports write them, all without the C library's
// time zone. The store files reports by day, the reading side cuts periods into months, the page
// and the command line read and write dates.

// The day of a Unix time in milliseconds (before 1970: the day that began before it).
std::int64_t DayOfMs(std::int64_t unixMs);

// The day number of the first day of `day`'s calendar month.
std::int64_t MonthStart(std::int64_t day);

// "YYYY-MM-DD" of a day.
std::string FormatUtcDay(std::int64_t day);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of a Unix time in milliseconds.
std::string FormatUtcTime(std::int64_t unixMs);

// The day of "YYYY-MM-DD" (a real date of the years 1970-9999); nullopt for anything else.
std::optional<std::int64_t> ParseUtcDay(std::string_view text);

}  // namespace stats
