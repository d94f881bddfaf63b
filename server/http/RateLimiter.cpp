/*
 * Limits how many requests a client may make in one minute. Allow turns the address into a key and
 * counts it in one table, which a mutex guards and which is emptied whenever the minute passed in
 * differs from the last one.
 */
#include "RateLimiter.h"

#include <boost/asio/ip/address.hpp>

namespace stats {

RateLimiter::RateLimiter(std::uint32_t perMinute, std::size_t maxClients)
    : perMinute_(perMinute), maxClients_(maxClients) {}

std::string RateLimiter::ClientKey(std::string_view address) {
  boost::system::error_code error;
  const auto parsed = boost::asio::ip::make_address(std::string(address), error);
  if (error || !parsed.is_v6()) return std::string(address);
  const auto v6 = parsed.to_v6();
  if (v6.is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  }
  auto bytes = v6.to_bytes();
  // Zeroing the low 64 bits makes 2001:db8:1:2::5 and 2001:db8:1:2::9 share the key
  // 2001:db8:1:2::/64.
  for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

bool RateLimiter::Allow(std::string_view address, std::int64_t minute) {
  const std::string key = ClientKey(address);
  std::lock_guard<std::mutex> lock(mutex_);
  if (minute != minute_) {
    counts_.clear();
    minute_ = minute;
  }
  auto found = counts_.find(key);
  if (found == counts_.end()) {
    // A full table lets a new client through uncounted; clients already in it stay limited.
    if (counts_.size() >= maxClients_) return true;
    found = counts_.emplace(key, 0).first;
  }
  if (found->second >= perMinute_) return false;
  ++found->second;
  return true;
}

}  // namespace stats
