#include "ClientKey.h"

#include <optional>

namespace stats {

namespace ip = boost::asio::ip;

namespace {

using Hop = std::optional<ip::address>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<ip::address> ParseAddress(std::string_view text) {
  if (text.empty() || text.find('%') != std::string_view::npos) return std::nullopt;
  boost::system::error_code error;
  const ip::address address = ip::make_address(std::string(text), error);
  if (error) return std::nullopt;
  return address;
}

bool IsPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// One node as fronts write it: "192.0.2.1", "2001:db8::1", "[2001:db8::1]", each optionally
// followed by ":PORT" (a bare IPv6 address takes no port: its last group would be read as one).
Hop ParseNode(std::string_view node) {
  node = Trimmed(node);
  if (!node.empty() && node.front() == '[') {
    const std::size_t close = node.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = node.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && IsPort(rest.substr(1)))) return std::nullopt;
    const Hop address = ParseAddress(node.substr(1, close - 1));
    if (!address || !address->is_v6()) return std::nullopt;
    return address;
  }
  if (const Hop address = ParseAddress(node)) return address;
  const std::size_t colon = node.find(':');
  if (colon == std::string_view::npos || node.find(':', colon + 1) != std::string_view::npos ||
      !IsPort(node.substr(colon + 1))) {
    return std::nullopt;
  }
  const Hop address = ParseAddress(node.substr(0, colon));
  if (!address || !address->is_v4()) return std::nullopt;
  return address;
}

// Splits a list at commas outside quoted strings (a quoted string may hold commas and
// backslash-escaped quotes); empty elements are dropped, as RFC 9110 §5.6.1 asks of recipients.
std::vector<std::string_view> SplitList(std::string_view list) {
  std::vector<std::string_view> elements;
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || (!quoted && list[i] == ',')) {
      const std::string_view element = Trimmed(list.substr(start, i - start));
      if (!element.empty()) elements.push_back(element);
      start = i + 1;
    } else if (quoted && list[i] == '\\' && i + 1 < list.size()) {
      ++i;
    } else if (list[i] == '"') {
      quoted = !quoted;
    }
  }
  return elements;
}

// A quoted string's content with its escapes undone; anything else as it is.
std::string Unquoted(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    text += value[i];
  }
  return text;
}

// The `for=` node of one Forwarded element ("for=192.0.2.60;proto=http;by=203.0.113.43"), or
// nullopt when it has none or it is no address.
Hop ForwardedFor(std::string_view element) {
  std::size_t start = 0;
  bool quoted = false;
  for (std::size_t i = 0; i <= element.size(); ++i) {
    if (i == element.size() || (!quoted && element[i] == ';')) {
      const std::string_view pair = Trimmed(element.substr(start, i - start));
      const std::size_t equals = pair.find('=');
      if (equals != std::string_view::npos &&
          EqualsAsciiIgnoringCase(Trimmed(pair.substr(0, equals)), "for")) {
        return ParseNode(Unquoted(Trimmed(pair.substr(equals + 1))));
      }
      start = i + 1;
    } else if (quoted && element[i] == '\\' && i + 1 < element.size()) {
      ++i;
    } else if (element[i] == '"') {
      quoted = !quoted;
    }
  }
  return std::nullopt;
}

// The hops of the list the request carries, unparsed, leftmost first: X-Forwarded-For's, or
// Forwarded's when X-Forwarded-For names none. Each is parsed only when the walk reaches it, so a
// long list of hops costs little past the ones believed.
struct HopList {
  std::vector<std::string_view> elements;
  bool forwarded = false;
};

HopList Hops(const ForwardingHeaders& headers) {
  HopList list;
  for (const std::string& value : headers.xForwardedFor) {
    for (const std::string_view element : SplitList(value)) list.elements.push_back(element);
  }
  if (!list.elements.empty()) return list;
  list.forwarded = true;
  for (const std::string& value : headers.forwarded) {
    for (const std::string_view element : SplitList(value)) list.elements.push_back(element);
  }
  return list;
}

}  // namespace

bool EqualsAsciiIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ClientNetworkKey(const ip::address& given) {
  const ip::address address = Unmapped(given);
  if (!address.is_v6()) return address.to_string();
  auto bytes = address.to_v6().to_bytes();
  for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
  return ip::address_v6(bytes).to_string() + "/64";
}

std::string ClientNetworkKey(std::string_view text) {
  const std::optional<ip::address> address = ParseAddress(text);
  return address ? ClientNetworkKey(*address) : std::string(text);
}

std::string ClientKey(std::string_view peer, const ForwardingHeaders& headers,
                      const TrustedProxies& trusted) {
  // The peer's address is the socket's own, so a link-local one may carry its scope ("%eth0").
  boost::system::error_code error;
  const ip::address peerAddress = ip::make_address(std::string(peer), error);
  if (error) return std::string(peer);
  if (!trusted.Contains(peerAddress)) return ClientNetworkKey(peerAddress);
  ip::address client = peerAddress;
  const HopList hops = Hops(headers);
  for (auto element = hops.elements.rbegin(); element != hops.elements.rend(); ++element) {
    const Hop hop = hops.forwarded ? ForwardedFor(*element) : ParseNode(*element);
    if (!hop) break;
    client = *hop;
    if (!trusted.Contains(client)) break;
  }
  return ClientNetworkKey(client);
}

}  // namespace stats
