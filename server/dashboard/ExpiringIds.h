#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stats {

// Random ids that each stay good for a while: the dashboard's sessions and its one-use sign-in
// nonces. Holds at most `capacity` ids; a new one past that pushes out the id that would end
// first, so a flood of sign-ins cannot grow it (the one pushed out signs in again). The clock is
// given with every call, so that a test can move it. Thread-safe.
class ExpiringIds {
 public:
  using Clock = std::chrono::steady_clock;

  ExpiringIds(Clock::duration lifetime, std::size_t capacity);

  // A new id (256 bits from the kernel, URL-safe text) that is good until now + lifetime.
  std::string Issue(Clock::time_point now);
  // The id is known and not yet ended.
  bool Valid(std::string_view id, Clock::time_point now);
  // As Valid, and forgets the id, so it serves once.
  bool Consume(std::string_view id, Clock::time_point now);
  void Remove(std::string_view id);

  Clock::duration Lifetime() const { return lifetime_; }

 private:
  Clock::duration lifetime_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> ends_;
};

}  // namespace stats
