/*
 * Pins down small decisions of the HTTP layer that depend on their arguments alone: reading a
 * listen address, editing response headers, writing a date, and choosing the status for an
 * oversized request head. The tests are independent of one another and need no running server.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "HttpDate.h"
#include "HttpTypes.h"
#include "ListenAddress.h"
#include "RequestLimits.h"

namespace stats {
namespace {

// IPv6 must be bracketed because its own colons would leave the start of the port unclear, and
// brackets around IPv4 are refused. The port is digits only, at most five of them: 00080 reads as
// 80, 000080 is refused. Port 0 is valid and lets the system pick a free one.
TEST(ListenAddress, ReadsIpv4AndBracketedIpv6AndRefusesTheRest) {
  struct Row {
    const char* text;
    bool valid;
    const char* host;
    std::uint16_t port;
  };
  const Row rows[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"[::1]:8080", true, "::1", 8080},
      {"[::]:0", true, "::", 0},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:80a", false, "", 0},
      {"127.0.0.1:+80", false, "", 0},
      {"127.0.0.1:-1", false, "", 0},
      {"127.0.0.1:99999", false, "", 0},
      {"127.0.0.1:00080", true, "127.0.0.1", 80},
      {"127.0.0.1:000080", false, "", 0},
      {"::1:8080", false, "", 0},
      {"[127.0.0.1]:80", false, "", 0},
      {"[::1]8080", false, "", 0},
      {"localhost:8080", false, "", 0},
      {"", false, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    if (!row.valid) {
      EXPECT_THROW(ParseListenAddress(row.text), ListenAddressError);
      continue;
    }
    const ListenAddress address = ParseListenAddress(row.text);
    EXPECT_EQ(address.host, row.host);
    EXPECT_EQ(address.port, row.port);
    // The host is kept without brackets, so formatting must put them back for IPv6 or this second
    // parse would throw.
    EXPECT_EQ(ParseListenAddress(FormatListenAddress(address)).host, address.host);
  }
}

TEST(HttpResponse, SetHeaderReplacesByNameInPlaceAndAddsTheRestInOrder) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  HttpResponse response = HttpResponse::Text(429, "text/plain", "slow down\r\n");
  EXPECT_EQ(response.status, 429);
  EXPECT_EQ(response.body, "slow down\r\n");
  EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/plain"}}));
  response.SetHeader("Cache-Control", "no-store").RetryAfter(60);
  EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/plain"},
                                       {"Cache-Control", "no-store"},
                                       {"Retry-After", "60"}}));
  // Any case of the name is the same header; it keeps its place and its first spelling.
  response.SetHeader("cache-control", "max-age=3600").RetryAfter(2);
  // RetryAfter follows the same rule as SetHeader: 2 replaces 60 where it stood, instead of adding
  // a second field.
  EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/plain"},
                                       {"Cache-Control", "max-age=3600"},
                                       {"Retry-After", "2"}}));
}

// The rows cover the epoch itself, a single-digit day padded to two, and the leap day of 2000, a
// century year that has one because it divides by 400.
TEST(HttpDate, IsTheFixedFormOfTheTimeInGmt) {
  struct Row {
    std::time_t time;
    const char* text;
  };
  const Row rows[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {1798705800, "Thu, 31 Dec 2026 08:30:00 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FormatHttpDate(row.time), row.text);
  }
}

// A long request line gives 414 whether or not its end has arrived, since the unfinished line is
// already past the limit; a short line with long fields gives 431.
TEST(RequestLimits, TellTheLongRequestLineFromTooManyFields) {
  const std::string longLine = "GET /" + std::string(kRequestLineLimit, 'a');
  struct Row {
    const char* name;
    std::string head;
    int status;
  };
  const Row rows[] = {
      {"line without its end, past the limit", longLine, 414},
      {"line with its end, past the limit", longLine + " HTTP/1.1\r\nHost: x\r\n", 414},
      {"short line, long fields", "GET / HTTP/1.1\r\nX: " + std::string(kHeaderLimit, 'b'), 431},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OversizeStatus(row.head), row.status);
  }
  // The arguments are the length of the request line and of the whole head, line included. Exactly
  // at both limits is still accepted (0); one byte more in the line gives 414, one more in the
  // fields 431.
  EXPECT_EQ(HeadSizeStatus(kRequestLineLimit, kRequestLineLimit + kHeaderFieldsLimit), 0);
  EXPECT_EQ(HeadSizeStatus(kRequestLineLimit + 1, kRequestLineLimit + 1), 414);
  EXPECT_EQ(HeadSizeStatus(100, 100 + kHeaderFieldsLimit + 1), 431);
}

}  // namespace
}  // namespace stats
