#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace stats::testing {

// Asks `condition` every 50 ms until it holds or `bound` has passed; gives its last answer, so a
// caller's failure message comes from a check made at the end of the bound.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds bound);

// The status of GET /health on 127.0.0.1:port, or 0 when no reply came.
int HealthStatus(std::uint16_t port);

}  // namespace stats::testing
