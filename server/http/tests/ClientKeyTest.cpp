/*
 * Checks how a request is put down to a client, from configuration text to the final key. The
 * tests go in the order the code builds on itself: parsing the networks of believed fronts,
 * matching addresses against them, cutting an address down to its network key, then ClientKey,
 * which joins these with the peer address and the forwarding headers. The tests are tables of
 * plain values, with no server or socket, and they share no state.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ClientKey.h"
#include "TrustedProxies.h"

namespace stats {
namespace {

TEST(TrustedProxies, ParsesAddressesAndNetworksAndRefusesWhatIsNone) {
  struct Row {
    const char* entry;
    bool valid;
  };
  const Row rows[] = {
      {"127.0.0.1", true},
      {"::1", true},
      {"10.0.0.0/8", true},
      {"fd00::/8", true},
      {"0.0.0.0/0", true},
      {"::/0", true},
      {"::ffff:10.0.0.0/104", true},
      {"10.1.0.0/8", false},  // bits past the prefix: a mistyped rule, not silently widened
      {"10.0.0.0/33", false},
      {"::/129", false},
      {"10.0.0.0/", false},
      {"10.0.0.0/8x", false},
      {"10.0.0.0/-1", false},
      {"::ffff:10.0.0.0/64", false},
      {"localhost", false},
      {"", false},
      {"fe80::1%eth0", false},
      {" 10.0.0.1\t", true},
      {"10.0.0.1 /8", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    if (row.valid) {
      EXPECT_NO_THROW(TrustedProxies::Parse({row.entry}));
    } else {
      // The type matters: std::out_of_range, as a number conversion might throw for a large
      // prefix, is no std::invalid_argument and would fail the row.
      EXPECT_THROW(TrustedProxies::Parse({row.entry}), std::invalid_argument);
    }
  }
}

TEST(TrustedProxies, MatchesByPrefix) {
  const TrustedProxies trusted =
      TrustedProxies::Parse({"127.0.0.1", "10.0.0.0/8", "192.168.4.0/22", "fd00:1::/32", "::1"});
  struct Row {
    const char* address;
    bool trusted;
  };
  const Row rows[] = {
      {"127.0.0.1", true},
      {"127.0.0.2", false},
      {"10.255.1.2", true},
      {"11.0.0.1", false},
      {"192.168.7.255", true},
      {"192.168.8.0", false},
      {"192.168.3.255", false},
      {"fd00:1:ffff::1", true},
      {"fd00:2::1", false},
      {"::1", true},
      {"::2", false},
      {"::ffff:127.0.0.1", true},
      {"::ffff:10.1.2.3", true},
      {"::ffff:11.1.2.3", false},
      {"garbage", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(trusted.Contains(std::string_view(row.address)), row.trusted);
  }
  // Without networks even loopback is not believed; a front on the same machine has to be listed
  // too.
  EXPECT_FALSE(TrustedProxies().Contains(std::string_view("127.0.0.1")));
  // An entry given without a prefix is shown with the full one, /32 or /128, and the order is that
  // of the entries.
  EXPECT_EQ(trusted.Describe(), "127.0.0.1/32, 10.0.0.0/8, 192.168.4.0/22, fd00:1::/32, ::1/128");
}

// An IPv6 key keeps the first four groups, since one client commonly has a whole /64 to pick
// addresses from and could otherwise appear as many clients. Text that is no address comes back
// unchanged, which also makes the function safe to apply to its own result.
TEST(ClientNetworkKey, KeepsIpv4AndGroupsIpv6ByItsNetwork) {
  struct Row {
    const char* address;
    const char* key;
  };
  const Row rows[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
      {"::1", "::/64"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"not an address", "not an address"},
      {"2001:db8::/64", "2001:db8::/64"},  // a key stays itself
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(ClientNetworkKey(std::string_view(row.address)), row.key);
  }
}

TEST(ClientKey, BelievesForwardingHeadersFromTrustedProxiesOnly) {
  const TrustedProxies trusted = TrustedProxies::Parse({"127.0.0.1", "10.0.0.0/8", "::1"});
  struct Row {
    const char* name;
    const char* peer;
    // One string for each field of that name, in the order received; the walk starts at the end of
    // the last one.
    std::vector<std::string> xForwardedFor;
    std::vector<std::string> forwarded;
    const char* key;
  };
  const std::string manyHops = [] {
    std::string hops = "198.51.100.9";
    for (int i = 0; i < 2000; ++i)
      hops += ", 10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
    return hops;
  }();
  const Row rows[] = {
      {"no front: the peer", "192.0.2.1", {}, {}, "192.0.2.1"},
      {"an untrusted peer's header is ignored", "192.0.2.1", {"203.0.113.5"}, {}, "192.0.2.1"},
      {"an untrusted IPv6 peer by its /64",
       "2001:db8:a:b:1::2",
       {"203.0.113.5"},
       {},
       "2001:db8:a:b::/64"},
      {"a front without a header: the front", "127.0.0.1", {}, {}, "127.0.0.1"},
      {"one hop", "127.0.0.1", {"203.0.113.5"}, {}, "203.0.113.5"},
      {"the rightmost untrusted hop, not what the client wrote",
       "127.0.0.1",
       {"6.6.6.6, 203.0.113.5"},
       {},
       "203.0.113.5"},
      {"trusted hops are passed",
       "127.0.0.1",
       {"6.6.6.6, 203.0.113.5, 10.1.1.1, 10.2.2.2"},
       {},
       "203.0.113.5"},
      {"split over fields", "127.0.0.1", {"6.6.6.6", "203.0.113.5, 10.1.1.1"}, {}, "203.0.113.5"},
      {"every hop trusted: the leftmost", "127.0.0.1", {"10.1.1.1, 10.2.2.2"}, {}, "10.1.1.1"},
      {"many hops", "127.0.0.1", {manyHops}, {}, "198.51.100.9"},
      {"an IPv6 client by its /64", "127.0.0.1", {"2001:db8:1:2::77"}, {}, "2001:db8:1:2::/64"},
      {"a mapped address as IPv4", "127.0.0.1", {"::ffff:203.0.113.5"}, {}, "203.0.113.5"},
      {"a port after IPv4", "127.0.0.1", {"203.0.113.5:4711"}, {}, "203.0.113.5"},
      {"a bracketed IPv6 with a port",
       "127.0.0.1",
       {"[2001:db8:1:2::77]:443"},
       {},
       "2001:db8:1:2::/64"},
      {"blanks and empty elements", "127.0.0.1", {" ,\t203.0.113.5 , ,"}, {}, "203.0.113.5"},
      {"garbage as the nearest hop: the front",
       "127.0.0.1",
       {"203.0.113.5, garbage"},
       {},
       "127.0.0.1"},
      {"garbage behind a trusted hop: that hop",
       "127.0.0.1",
       {"garbage, 10.1.1.1"},
       {},
       "10.1.1.1"},
      {"garbage left of the client changes nothing",
       "127.0.0.1",
       {"garbage, 203.0.113.5"},
       {},
       "203.0.113.5"},
      {"a host name is no address", "127.0.0.1", {"example.com"}, {}, "127.0.0.1"},
      {"a bad port", "127.0.0.1", {"203.0.113.5:http"}, {}, "127.0.0.1"},
      {"an unclosed bracket", "127.0.0.1", {"[2001:db8::1"}, {}, "127.0.0.1"},
      {"IPv4 in brackets", "127.0.0.1", {"[203.0.113.5]"}, {}, "127.0.0.1"},
      {"a scope id", "127.0.0.1", {"fe80::1%eth0"}, {}, "127.0.0.1"},
      {"control bytes", "127.0.0.1", {std::string("203.0.113.5\x01", 12)}, {}, "127.0.0.1"},
      {"an empty header counts as none", "127.0.0.1", {""}, {"for=203.0.113.8"}, "203.0.113.8"},
      {"Forwarded only without X-Forwarded-For",
       "127.0.0.1",
       {"203.0.113.5"},
       {"for=203.0.113.8"},
       "203.0.113.5"},
      {"Forwarded with other pairs",
       "127.0.0.1",
       {},
       {"for=192.0.2.60;proto=http;by=203.0.113.43"},
       "192.0.2.60"},
      {"Forwarded's name in any case, rightmost element",
       "127.0.0.1",
       {},
       {"for=6.6.6.6, FOR=192.0.2.60"},
       "192.0.2.60"},
      {"Forwarded quoted IPv6 with a port",
       "127.0.0.1",
       {},
       {"for=\"[2001:db8:cafe::17]:4711\""},
       "2001:db8:cafe::/64"},
      {"Forwarded quoted loopback with a port, all trusted",
       "127.0.0.1",
       {},
       {"for=\"[::1]:443\""},
       "::/64"},
      {"Forwarded IPv4 with a port", "127.0.0.1", {}, {"for=\"192.0.2.60:8080\""}, "192.0.2.60"},
      {"Forwarded passes trusted hops",
       "127.0.0.1",
       {},
       {"for=192.0.2.60, for=10.0.0.3;by=10.0.0.4"},
       "192.0.2.60"},
      {"Forwarded: a comma inside quotes",
       "127.0.0.1",
       {},
       {"for=192.0.2.60;ext=\"a,b\", for=10.0.0.3"},
       "192.0.2.60"},
      {"Forwarded unknown", "127.0.0.1", {}, {"for=unknown"}, "127.0.0.1"},
      {"Forwarded obfuscated", "127.0.0.1", {}, {"for=_hidden, for=10.0.0.3"}, "10.0.0.3"},
      {"Forwarded element without for",
       "127.0.0.1",
       {},
       {"for=192.0.2.60, proto=https"},
       "127.0.0.1"},
      {"Forwarded unterminated quote", "127.0.0.1", {}, {"for=\"192.0.2.60"}, "127.0.0.1"},
      {"Forwarded garbage", "127.0.0.1", {}, {";;==,,\"\\"}, "127.0.0.1"},
      {"a trusted IPv6 front", "::1", {"203.0.113.5"}, {}, "203.0.113.5"},
      {"a link-local peer with its scope", "fe80::1:2%lo", {"203.0.113.5"}, {}, "fe80::/64"},
      {"a peer that is no address", "", {"203.0.113.5"}, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ForwardingHeaders headers;
    headers.xForwardedFor = row.xForwardedFor;
    headers.forwarded = row.forwarded;
    // The expected key is already in network form, hence "::/64" for a trusted ::1. A scope id is
    // treated differently by origin: the peer fe80::1:2%lo is keyed by its network, while the hop
    // fe80::1%eth0 in a header counts as unreadable and leaves the front as the key.
    EXPECT_EQ(ClientKey(row.peer, headers, trusted), row.key);
  }
}

}  // namespace
}  // namespace stats
