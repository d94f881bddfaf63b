#pragma once

#include <array>
#include <boost/asio/ip/address.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The fronts (nginx, Caddy, a load balancer) whose forwarding headers the server believes, as a
// list of networks: "127.0.0.1", "::1", "10.0.0.0/8", "fd00::/8". Only a connection from one of
// them may say, in X-Forwarded-For or Forwarded, which client it speaks for; from anyone else
// those headers are ignored, since any client can write them. Empty by default: no front is
// believed. Immutable once parsed, so safe to read from any thread.
class TrustedProxies {
 public:
  TrustedProxies() = default;

  // Parses ADDRESS or ADDRESS/PREFIX entries (blanks around one are ignored). Throws std::invalid_argument naming the entry that
  // is no address, whose prefix is out of range, or that has bits set past its prefix ("10.1.0.0/8"
  // is refused rather than read as 10.0.0.0/8, since a mistyped trust rule should be seen).
  static TrustedProxies Parse(const std::vector<std::string>& entries);

  // Whether the address lies in one of the networks. An IPv4-mapped IPv6 address
  // ("::ffff:127.0.0.1") is matched as the IPv4 address it carries.
  bool Contains(const boost::asio::ip::address& address) const;
  // The same for an address as text; false for text that is no address.
  bool Contains(std::string_view address) const;

  bool Empty() const { return networks_.empty(); }
  // The networks in the form "127.0.0.1/32, ::1/128", for the log.
  std::string Describe() const;

 private:
  struct Network {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // the first 4 for IPv4
    unsigned prefix = 0;
  };
  std::vector<Network> networks_;
};

// An address as the server compares and keys it: an IPv4-mapped IPv6 address becomes the IPv4
// address it carries; anything else is as given.
boost::asio::ip::address Unmapped(const boost::asio::ip::address& address);

}  // namespace stats
