#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stats {

// One address to listen on: a numeric IPv4 or IPv6 host and a port (0: the system picks one).
struct ListenAddress {
  std::string host;  // "127.0.0.1", "::1", "0.0.0.0", "::"
  std::uint16_t port = 0;
};

// A listen address that cannot be read; `what()` says what is wrong with the text. Its own type,
// so that `serve` can tell it from the other start-up errors (it exits 2 for it, 1 for those).
class ListenAddressError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Reads "HOST:PORT" with HOST an IPv4 address, or "[HOST]:PORT" with HOST an IPv6 address.
// Throws ListenAddressError.
ListenAddress ParseListenAddress(std::string_view text);

// "127.0.0.1:8080" or "[::1]:8080", the form ParseListenAddress reads.
std::string FormatListenAddress(const ListenAddress& address);

}  // namespace stats
