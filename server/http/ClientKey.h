#pragma once

#include <boost/asio/ip/address.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "TrustedProxies.h"

namespace stats {

// Who a client is for every per-client limit held in memory (the rate limit, the login throttle,
// the share of connections and of head bytes). Never stored.

// The key of one address: an IPv4 address as it is ("192.0.2.7"), an IPv6 address by its /64
// network ("2001:db8:1:2::/64"), since one host commonly holds a whole /64 and could otherwise step
// through addresses; an IPv4-mapped IPv6 address as the IPv4 address it carries. Text that is no
// address is its own key.
std::string ClientNetworkKey(const boost::asio::ip::address& address);
std::string ClientNetworkKey(std::string_view address);

// The forwarding headers of a request: the value of every field of each name, in the order
// received (a list split over several fields is one list, RFC 9110 §5.3).
struct ForwardingHeaders {
  std::vector<std::string> xForwardedFor;
  std::vector<std::string> forwarded;
};

// Whether two header names are the same, ASCII letters compared without case.
bool EqualsAsciiIgnoringCase(std::string_view a, std::string_view b);

// Collects the forwarding headers from a head's fields, as (name, value) pairs in the order
// received.
template <class Fields>
ForwardingHeaders ForwardingHeadersOf(const Fields& fields) {
  ForwardingHeaders headers;
  for (const auto& [name, value] : fields) {
    if (name.size() == 15 && EqualsAsciiIgnoringCase(name, "X-Forwarded-For")) {
      headers.xForwardedFor.emplace_back(value);
    } else if (name.size() == 9 && EqualsAsciiIgnoringCase(name, "Forwarded")) {
      headers.forwarded.emplace_back(value);
    }
  }
  return headers;
}

// The client key of a request from `peer` (the connection's address as text).
//
// From a peer that is not a trusted proxy, the key of the peer. From a trusted proxy, the hops
// of X-Forwarded-For (or, when it names none, of Forwarded's `for=`) are walked from the right,
// the hop nearest to the server first: each hop a trusted proxy wrote is believed, and the first
// address that is not itself a trusted proxy is the client. When every hop is trusted, the
// leftmost is the client. An element that is no address (garbage, "unknown", an obfuscated node,
// an element without `for=`) ends the walk: nothing left of it can be vouched for, so the client
// is the last address believed (the peer when it is the rightmost). Ports ("192.0.2.1:8080",
// "[2001:db8::1]:443") are ignored.
std::string ClientKey(std::string_view peer, const ForwardingHeaders& headers,
                      const TrustedProxies& trusted);

}  // namespace stats
