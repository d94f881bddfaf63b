/*
 * Decides whether an address belongs to a configured set of proxy networks. Parse turns each
 * written entry into a family, leading bytes and a prefix length, and throws on the first bad one,
 * so no partial list comes back. Parse and Contains both pass addresses through Unmapped, so an
 * IPv4 peer matches the same network whether it shows up as IPv4 or as mapped IPv6.
 */
#include "TrustedProxies.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace stats {

namespace ip = boost::asio::ip;

namespace {

// Whether the first `prefix` bits of a and b are the same.
bool SamePrefix(const std::uint8_t* a, const std::uint8_t* b, unsigned prefix) {
  const unsigned whole = prefix / 8;
  for (unsigned i = 0; i < whole; ++i) {
    if (a[i] != b[i]) return false;
  }
  const unsigned rest = prefix % 8;
  // Without this return a /128 would go on to read a[16], past the end of a 16-byte address.
  if (rest == 0) return true;
  // For a /20, two whole bytes are compared above and rest is 4, so the mask is 0xf0: the top four
  // bits of the third byte.
  const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

// Bits count from the most significant bit of the first byte, as prefix lengths do. A prefix of
// the full width leaves nothing to look at and gives false.
bool BitsPastPrefix(const std::uint8_t* bytes, std::size_t size, unsigned prefix) {
  for (std::size_t bit = prefix; bit < size * 8; ++bit) {
    if (bytes[bit / 8] & (0x80 >> (bit % 8))) return true;
  }
  return false;
}

}  // namespace

ip::address Unmapped(const ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  return address;
}

TrustedProxies TrustedProxies::Parse(const std::vector<std::string>& entries) {
  TrustedProxies proxies;
  for (const std::string& written : entries) {
    // Blanks around an entry are the list's, not the address's ("127.0.0.1, ::1").
    const std::size_t first = written.find_first_not_of(" \t");
    // An entry of blanks alone becomes an empty string, which fails to parse as an address below
    // and so throws.
    const std::string entry =
        first == std::string::npos
            ? std::string()
            : written.substr(first, written.find_last_not_of(" \t") - first + 1);
    const std::size_t slash = entry.find('/');
    const std::string host = entry.substr(0, slash);
    boost::system::error_code error;
    const ip::address parsed = ip::make_address(host, error);
    // An IPv6 zone ("fe80::1%eth0") can parse, but the stored bytes have no place for it, so it is
    // refused rather than dropped.
    if (error || host.find('%') != std::string::npos) {
      throw std::invalid_argument("trusted proxy \"" + entry + "\" is no IP address or network");
    }
    const ip::address address = Unmapped(parsed);
    Network network;
    network.v6 = address.is_v6();
    const unsigned width = network.v6 ? 128 : 32;
    network.prefix = width;
    if (slash != std::string::npos) {
      const std::string_view digits = std::string_view(entry).substr(slash + 1);
      unsigned prefix = 0;
      const auto [end, failure] =
          std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
      // A mapped address ("::ffff:10.0.0.0/104") counts its prefix over the 128 bits of its
      // IPv6 form, of which the first 96 are the mapping.
      const bool mapped = parsed.is_v6() && !network.v6;
      const unsigned given = mapped ? 128 : width;
      // from_chars stops at the first character that is no digit, so the check on end refuses
      // "8x"; a number too big for unsigned comes back as a failure.
      if (failure != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
          prefix > given || (mapped && prefix < 96)) {
        throw std::invalid_argument("trusted proxy \"" + entry + "\" has a prefix length that " +
                                    "is not between " + (mapped ? "96" : "0") + " and " +
                                    std::to_string(given));
      }
      network.prefix = mapped ? prefix - 96 : prefix;
    }
    if (network.v6) {
      const auto bytes = address.to_v6().to_bytes();
      std::copy(bytes.begin(), bytes.end(), network.bytes.begin());
    } else {
      const auto bytes = address.to_v4().to_bytes();
      std::copy(bytes.begin(), bytes.end(), network.bytes.begin());
    }
    if (BitsPastPrefix(network.bytes.data(), width / 8, network.prefix)) {
      throw std::invalid_argument("trusted proxy \"" + entry + "\" has bits set past its /" +
                                  std::to_string(network.prefix) + "; give the network's first " +
                                  "address");
    }
    proxies.networks_.push_back(network);
  }
  return proxies;
}

bool TrustedProxies::Contains(const ip::address& given) const {
  const ip::address address = Unmapped(given);
  std::array<std::uint8_t, 16> bytes{};
  if (address.is_v6()) {
    const auto v6 = address.to_v6().to_bytes();
    std::copy(v6.begin(), v6.end(), bytes.begin());
  } else {
    const auto v4 = address.to_v4().to_bytes();
    std::copy(v4.begin(), v4.end(), bytes.begin());
  }
  for (const Network& network : networks_) {
    if (network.v6 == address.is_v6() &&
        SamePrefix(network.bytes.data(), bytes.data(), network.prefix)) {
      return true;
    }
  }
  return false;
}

// Text that does not parse as an address is in no network, so the answer is false and nothing is
// thrown.
bool TrustedProxies::Contains(std::string_view text) const {
  boost::system::error_code error;
  const ip::address address = ip::make_address(std::string(text), error);
  return !error && Contains(address);
}

// Gives the networks as stored, not as written: a single IPv4 host shows "/32", a mapped entry its
// IPv4 form. The text is empty when there are none.
std::string TrustedProxies::Describe() const {
  std::string text;
  for (const Network& network : networks_) {
    if (!text.empty()) text += ", ";
    if (network.v6) {
      ip::address_v6::bytes_type bytes;
      std::copy(network.bytes.begin(), network.bytes.end(), bytes.begin());
      text += ip::address_v6(bytes).to_string();
    } else {
      ip::address_v4::bytes_type bytes;
      std::copy(network.bytes.begin(), network.bytes.begin() + 4, bytes.begin());
      text += ip::address_v4(bytes).to_string();
    }
    text += "/" + std::to_string(network.prefix);
  }
  return text;
}

}  // namespace stats
