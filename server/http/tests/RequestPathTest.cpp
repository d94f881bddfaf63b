/*
 * Hands byte strings and a small route table to AnswerReceivedBytes and checks the replies that
 * come back, each with its status, its bytes and whether the connection ends after it. The
 * asynchronous routes here reply before they return, so a row's result is complete as soon as the
 * call is. The last test stands apart: it runs an io_context on the test's own thread to show that
 * handlers that throw do not stop the loop, and that a kind of exception counts as new only once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExceptionBarrier.h"
#include "InProcessServerSupport.h"
#include "OfflineExchange.h"
#include "RouteTable.h"

// The front end's decisions through its socket-free path: the same parser and decisions as a
// connection, so that a table of heads can be read without a server.

namespace stats {
namespace {

using testing::Text;

// The Host field is always "h", which lets a row tell whether the Host a route saw came from this
// field or from the request target. Like the blank line after it, fields is appended as it is, so
// each of its lines needs its own CR LF.
std::string Head(const std::string& requestLine, const std::string& fields = "") {
  return requestLine + "\r\nHost: h\r\n" + fields + "\r\n";
}

TEST(RequestPath, TargetsOfEveryFormGetTheirRouteOrARefusal) {
  RouteTable routes;
  // Echoes the three parsed parts with bars between them, so one comparison checks them all:
  // "/where|a=1|h" is the path, the query and the host.
  routes.Add("/where", [](const HttpRequest& request) {
    return Text(200,
                request.path + "|" + request.query + "|" + request.header("Host").value_or(""));
  });
  // No row asks for this route. It puts POST among the methods that OPTIONS * has to list, next to
  // the GET and HEAD that /where takes by default.
  routes.Add(
      "/form", [](const HttpRequest&) { return Text(200, ""); },
      RouteOptions{{"POST"}, false, false});
  struct Row {
    const char* name;
    std::string bytes;
    int status;
    std::string body;  // the body expected, or "" when any
  };
  const Row rows[] = {
      {"origin-form", Head("GET /where?a=1 HTTP/1.1"), 200, "/where|a=1|h"},
      {"absolute-form: its authority stands for Host", Head("GET http://other:81/where?b HTTP/1.1"),
       200, "/where|b|other:81"},
      {"absolute-form, https, upper case", Head("GET HTTPS://x/where HTTP/1.1"), 200, "/where||x"},
      {"absolute-form without a path", Head("GET http://x?q=1 HTTP/1.1"), 404, ""},
      {"absolute-form without an authority", Head("GET http:///where HTTP/1.1"), 400, ""},
      {"another scheme", Head("GET ftp://x/where HTTP/1.1"), 400, ""},
      {"asterisk-form for OPTIONS", Head("OPTIONS * HTTP/1.1"), 200, ""},
      {"asterisk-form for GET", Head("GET * HTTP/1.1"), 400, ""},
      {"authority-form", Head("CONNECT x:443 HTTP/1.1"), 400, ""},
      {"HTTP/2.0", Head("GET /where HTTP/2.0"), 505, ""},
      {"HTTP/0.9", "GET /where\r\n", 400, ""},
      {"not a version", Head("GET /where FTP/1.1"), 400, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto replies = AnswerReceivedBytes(row.bytes, routes);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, row.status) << replies[0].bytes;
    // The blank line is part of the text searched for, so the expected body must begin right where
    // the head ends and cannot match inside a header.
    if (!row.body.empty()) {
      EXPECT_NE(replies[0].bytes.find("\r\n\r\n" + row.body), std::string::npos)
          << replies[0].bytes;
    }
    // The front end's own refusals end the connection; a route's answer (404 here) does not.
    EXPECT_EQ(replies[0].close, row.status == 400 || row.status == 505) << replies[0].bytes;
  }
  // OPTIONS * names every method the routes take.
  const auto options = AnswerReceivedBytes(Head("OPTIONS * HTTP/1.1"), routes);
  ASSERT_EQ(options.size(), 1u);
  EXPECT_NE(options[0].bytes.find("\r\nAllow: GET, HEAD, POST\r\n"), std::string::npos)
      << options[0].bytes;
}

TEST(RequestPath, AnAsynchronousRouteThatIsNotOpenIsGuarded) {
  RouteTable routes;
  int calls = 0;
  routes.AddAsync("/held", [&calls](const HttpRequest&, ReplyFunction reply) {
    ++calls;
    reply(Text(200, "held\r\n"));
  });
  RouteOptions open;
  open.open = true;
  routes.AddAsync(
      "/open", [](const HttpRequest&, ReplyFunction reply) { reply(Text(200, "open\r\n")); }, open);
  routes.SetGuard([](const HttpRequest& request) -> std::optional<HttpResponse> {
    // A request without the field yields nullopt, which is unequal to any string, so a missing
    // token is refused just as a wrong one is.
    if (request.header("Authorization") == std::optional<std::string>("Bearer right")) {
      return std::nullopt;
    }
    return Text(401, "sign in\r\n");
  });
  struct Row {
    const char* name;
    std::string bytes;
    int status;
    // A running total over the rows, not a count for each: the open row still expects 1, left by
    // the row before it, which shows that its request did not reach the guarded handler.
    int calls;  // the guarded handler's calls after the row
  };
  const Row rows[] = {
      {"guarded, without the token", Head("GET /held HTTP/1.1"), 401, 0},
      {"guarded, a wrong token", Head("GET /held HTTP/1.1", "Authorization: Bearer wrong\r\n"), 401,
       0},
      {"guarded, the right token", Head("GET /held HTTP/1.1", "Authorization: Bearer right\r\n"),
       200, 1},
      {"open, without a token", Head("GET /open HTTP/1.1"), 200, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto replies = AnswerReceivedBytes(row.bytes, routes);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, row.status) << replies[0].bytes;
    EXPECT_EQ(calls, row.calls);
  }
}

TEST(RequestPath, TheRepliesDoNotDependOnWhereTheBytesAreCut) {
  RouteTable routes;
  routes.Add("/a", [](const HttpRequest& request) { return Text(200, request.query); });
  routes.Add(
      "/form", [](const HttpRequest& request) { return Text(200, request.body); },
      RouteOptions{{"POST"}, false, false});
  // Six requests in a row, each framed differently. The chunks of 3 and 2 bytes join to "abcde",
  // and "xyz" is measured by its Content-Length. The fifth has a header line continued after a
  // blank, which is refused with 400 and ends the connection, so the sixth gets no reply and five
  // are expected.
  const std::string bytes = Head("GET /a?1 HTTP/1.1") +
                            Head("POST /form HTTP/1.1", "Transfer-Encoding: chunked\r\n") +
                            "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n" + Head("HEAD /a?2 HTTP/1.1") +
                            Head("POST /form HTTP/1.1", "Content-Length: 3\r\n") + "xyz" +
                            Head("GET /a?3 HTTP/1.1", "X: a\r\n b\r\n") + Head("GET /a?4 HTTP/1.1");
  const auto whole = AnswerReceivedBytes(bytes, routes);
  ASSERT_EQ(whole.size(), 5u);
  const int statuses[] = {200, 200, 200, 200, 400};
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(whole[i].status, statuses[i]) << i;
  EXPECT_NE(whole[1].bytes.find("\r\n\r\nabcde"), std::string::npos) << whole[1].bytes;
  EXPECT_TRUE(whole[4].close) << "the folded head did not end the connection";
  for (std::size_t piece : {1u, 2u, 7u, 64u}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    // The list gives the size of each piece in turn. The input is 265 bytes long, so 400 entries
    // cover it even at one byte a piece, and every boundary inside heads, chunk sizes and bodies
    // is then tried.
    const auto cut = AnswerReceivedBytes(bytes, routes, std::vector<std::size_t>(400, piece));
    ASSERT_EQ(cut.size(), whole.size());
    for (std::size_t i = 0; i < cut.size(); ++i) EXPECT_EQ(cut[i].status, whole[i].status) << i;
  }
}

TEST(ExceptionBarrier, AnIoLoopGoesOnPastAHandlerThatThrows) {
  boost::asio::io_context io;
  std::vector<std::string> caught;
  int ran = 0;
  // Throwing and counting handlers alternate, so the loop has to recover twice: after a standard
  // exception, and after an int, which has no what() to describe.
  boost::asio::post(io, [] { throw std::length_error("field value too large"); });
  boost::asio::post(io, [&ran] { ++ran; });
  boost::asio::post(io, [] { throw 42; });
  boost::asio::post(io, [&ran] { ++ran; });
  RunCatchingExceptions(
      io, [&caught](std::exception_ptr error) { caught.push_back(DescribeException(error)); });
  EXPECT_EQ(ran, 2) << "a handler after one that threw did not run";
  ASSERT_EQ(caught.size(), 2u);
  EXPECT_EQ(caught[0], "std::length_error: field value too large");
  EXPECT_EQ(caught[1], "unknown exception");

  ExceptionKinds kinds;
  // The text is the key: the first time it is seen gives true, a repeat gives false, and another
  // exception on the same route is new again.
  EXPECT_TRUE(kinds.First("route std::length_error"));
  EXPECT_FALSE(kinds.First("route std::length_error"));
  EXPECT_TRUE(kinds.First("route std::bad_alloc"));
}

}  // namespace
}  // namespace stats
