#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stats {

// Counts requests per client address in fixed one-minute windows, in memory only. An IPv6 client
// is counted by its /64 network, since one host commonly holds a whole /64 and could otherwise
// step through addresses. The table holds at most `maxClients` addresses per minute; addresses
// beyond that in one minute are let through uncounted, so that traffic from very many addresses
// cannot make the table grow without end; a client already in the table stays limited.
// Thread-safe.
class RateLimiter {
 public:
  RateLimiter(std::uint32_t perMinute, std::size_t maxClients = 100000);

  // Counts one request of `address` in the minute `minute` (any monotonic minute number) and says
  // whether it is within the limit.
  bool Allow(std::string_view address, std::int64_t minute);

  // The key an address is counted under (ClientNetworkKey): the address itself for IPv4, its
  // /64 for IPv6; a key given instead of an address is its own key.
  static std::string ClientKey(std::string_view address);

 private:
  std::uint32_t perMinute_;
  std::size_t maxClients_;
  std::mutex mutex_;
  std::int64_t minute_ = 0;
  std::unordered_map<std::string, std::uint32_t> counts_;
};

}  // namespace stats
