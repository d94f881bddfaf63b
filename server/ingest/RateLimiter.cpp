/*
 * Keeps one table of counts for the current minute, emptied under the lock by the first call that
 * brings a different minute.
 */
#include "RateLimiter.h"

#include "ClientKey.h"

namespace stats {

RateLimiter::RateLimiter(std::uint32_t perMinute, std::size_t maxClients)
    : perMinute_(perMinute), maxClients_(maxClients) {}

std::string RateLimiter::ClientKey(std::string_view address) { return ClientNetworkKey(address); }

bool RateLimiter::Allow(std::string_view address, std::int64_t minute) {
  const std::string key = ClientKey(address);
  std::lock_guard<std::mutex> lock(mutex_);
  if (minute != minute_) {
    counts_.clear();
    minute_ = minute;
  }
  auto found = counts_.find(key);
  if (found == counts_.end()) {
    // Only a key not yet in the table gets here, so a full table never frees a client already
    // counted.
    if (counts_.size() >= maxClients_) return true;
    found = counts_.emplace(key, 0).first;
  }
  // A refused request is not counted, so the count stops at perMinute_: with a limit of 2, the
  // third request finds 2 and is refused.
  if (found->second >= perMinute_) return false;
  ++found->second;
  return true;
}

}  // namespace stats
