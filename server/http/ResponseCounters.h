#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace stats {

// Counts the responses the server sent, by status, and the connections it turned away at the cap.
// Any thread may count; a reader gets a snapshot (each counter read on its own, not all at one
// instant, which is what a Prometheus scrape expects).
class ResponseCounters {
 public:
  void Count(int status);
  void CountRefusedConnection() { refusedConnections_.fetch_add(1, std::memory_order_relaxed); }

  // (status, count) for every status counted at least once, in ascending order of status.
  std::vector<std::pair<int, std::uint64_t>> ByStatus() const;
  // An exception caught at one of the server's barriers (a route, a worker task, an io thread's
  // handler): the connection it came from was closed, the server went on.
  void CountHandlerException() { handlerExceptions_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t HandlerExceptions() const {
    return handlerExceptions_.load(std::memory_order_relaxed);
  }
  std::uint64_t RefusedConnections() const {
    return refusedConnections_.load(std::memory_order_relaxed);
  }

 private:
  // Statuses 100..599 each have a slot; that is all HTTP defines.
  static constexpr int kFirst = 100;
  static constexpr int kLast = 599;
  std::array<std::atomic<std::uint64_t>, kLast - kFirst + 1> counts_{};
  std::atomic<std::uint64_t> refusedConnections_{0};
  std::atomic<std::uint64_t> handlerExceptions_{0};
};

}  // namespace stats
