#pragma once

#include <ctime>
#include <string>

namespace stats {

// The IMF-fixdate form of a Unix time that the Date header carries, e.g.
// "Thu, 31 Dec 2026 08:30:00 GMT".
std::string FormatHttpDate(std::time_t time);

// The Date header's value for now. Formatted once a second per thread, since every response
// carries it.
const std::string& CurrentHttpDate();

}  // namespace stats
