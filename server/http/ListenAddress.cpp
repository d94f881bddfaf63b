/*
 * Splits a listen address into host and port, checks both, and writes the pair back as text.
 * Brackets decide where the split falls, and the parsed address must then be of the family they
 * imply. Every rejection is thrown as ListenAddressError quoting the full input.
 */
#include "ListenAddress.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace stats {

namespace {

// from_chars reports an empty text, a sign or a value above 65535 as an error, and stop != end
// catches trailing characters as in "80x". `whole` serves the message only.
std::uint16_t ParsePort(std::string_view text, std::string_view whole) {
  std::uint16_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // At most five digits, so that "000080" is refused as it always was.
  if (text.size() > 5 || error != std::errc() || stop != end) {
    throw ListenAddressError("listen address \"" + std::string(whole) +
                             "\": the port must be a number from 0 to 65535");
  }
  return value;
}

}  // namespace

ListenAddress ParseListenAddress(std::string_view text) {
  std::string_view host;
  std::string_view port;
  bool bracketed = false;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    // The size test comes before text[close + 1] is read, so "[::1]" is refused without reading
    // past the end. In "[::1]:80" close is 4, the host is the 3 characters from 1 and the port
    // starts at 6.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw ListenAddressError("listen address \"" + std::string(text) +
                               "\": write an IPv6 address as [ADDRESS]:PORT");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    bracketed = true;
  } else {
    // The last colon splits, so an unbracketed "::1:80" gives host "::1", which the family check
    // below refuses.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
      throw ListenAddressError("listen address \"" + std::string(text) +
                               "\": write it as HOST:PORT, e.g. 127.0.0.1:8080 or [::1]:8080");
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(std::string(host), error);
  if (error || address.is_v6() != bracketed) {
    throw ListenAddressError("listen address \"" + std::string(text) +
                             "\": the host must be a numeric IPv4 address or a bracketed IPv6 "
                             "address");
  }
  // The host is stored in the library's normal form: "[0:0:0:0:0:0:0:1]:80" gives "::1".
  return ListenAddress{address.to_string(), ParsePort(port, text)};
}

std::string FormatListenAddress(const ListenAddress& address) {
  const bool v6 = address.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + address.host + "]" : address.host;
  return host + ":" + std::to_string(address.port);
}

}  // namespace stats
