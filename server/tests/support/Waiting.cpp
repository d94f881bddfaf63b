/*
 * Polls a condition up to a deadline, and asks the server for its health status.
 */
#include "Waiting.h"

#include <thread>

#include "RawClient.h"

namespace stats::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds bound) {
  // A steady clock keeps the bound right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

int HealthStatus(std::uint16_t port) {
  auto reply = Exchange("127.0.0.1", port, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  return reply ? reply->status : 0;
}

}  // namespace stats::testing
