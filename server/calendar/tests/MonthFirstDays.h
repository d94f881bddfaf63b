#pragma once

#include <cstdint>

namespace stats {

// Day numbers of a few first days of months, from the calendar (not from the code under test),
// for the tests of months: the calendar's own and the reading side's split of periods.
constexpr std::int64_t Feb2024 = 19754;  // a leap February
constexpr std::int64_t Mar2024 = 19783;
constexpr std::int64_t Jan2026 = 20454;
constexpr std::int64_t Feb2026 = 20485;
constexpr std::int64_t Mar2026 = 20513;
constexpr std::int64_t Dec2026 = 20788;
constexpr std::int64_t Jan2027 = 20819;

}  // namespace stats
