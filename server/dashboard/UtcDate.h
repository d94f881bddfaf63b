#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stats {

// Calendar dates in UTC as the page, the API and the exports write them, converted to and from
// days since 1970-01-01 without the C library's time zone.

// "YYYY-MM-DD" of a day.
std::string FormatUtcDay(std::int64_t day);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of a Unix time in milliseconds.
std::string FormatUtcTime(std::int64_t unixMs);

// The day of "YYYY-MM-DD" (a real date of the years 1970-9999); nullopt for anything else.
std::optional<std::int64_t> ParseUtcDay(std::string_view text);

}  // namespace stats
