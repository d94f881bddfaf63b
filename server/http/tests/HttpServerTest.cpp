/*
 * Runs a real HttpServer on loopback sockets and talks to it in handwritten bytes, so that
 * framing, ordering and connection closing are checked as a client sees them. A test sets guard_
 * or its options first, then calls StartServer, which registers the same routes every time and
 * records the port the system chose. Replies to /held are parked in held_ until the test releases
 * them, which lets it keep a request in flight for as long as it needs. TearDown stops whatever
 * server is left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpServer.h"
#include "InProcessServerSupport.h"
#include "RawClient.h"
#include "RequestLimits.h"

namespace stats {
namespace {

using testing::HeldReplies;
using testing::RawConnection;
using testing::RawResponse;
using testing::Text;

// The blank line that ends the head follows extra directly, so extra must be empty or whole header
// lines, each with its own CR LF, such as "X-Pass: yes\r\n".
std::string Get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
}

class HttpServerTest : public ::testing::Test {
 protected:
  // Every host gets a listener on port 0, so the system picks free ports and runs cannot collide.
  // The listeners share one route table. port_ is the first listener's port only; a test with
  // several hosts has to read the others from BoundAddresses. A test may call this again after
  // stopping the server, and port_ then changes.
  void StartServer(ServerOptions options = {}, std::vector<std::string> hosts = {"127.0.0.1"}) {
    auto routes = std::make_shared<RouteTable>();
    routes->Add("/text", [](const HttpRequest& request) {
      return Text(200, "path=" + request.path + " query=" + request.query + "\r\n");
    });
    routes->Add(
        "/echo", [](const HttpRequest& request) { return Text(200, request.body); },
        RouteOptions{{"POST"}, false, false});
    // The first flag is what sets this route apart from /echo: a path below it, such as
    // /files/a/b.txt, reaches the handler, which echoes the full path.
    routes->Add(
        "/files/", [](const HttpRequest& request) { return Text(200, request.path); },
        RouteOptions{{"GET", "HEAD"}, true, false});
    routes->Add("/stream", [](const HttpRequest&) {
      HttpResponse response;
      response.headers.emplace_back("Content-Type", "text/plain");
      // The counter is made for each request, so every reply starts at piece 0. It sits behind a
      // shared_ptr so that copies of the callback go on with the same count.
      auto piece = std::make_shared<int>(0);
      // Each call appends one piece and returns whether more follow. The fifth call appends "piece
      // 4", raises the counter to 5 and returns false, and that last piece still belongs to the
      // body.
      response.stream = [piece](std::string& out) {
        out += "piece " + std::to_string(*piece) + "\n";
        return ++*piece < 5;
      };
      return response;
    });
    routes->Add("/throws", [](const HttpRequest&) -> HttpResponse {
      throw std::runtime_error("the route failed");
    });
    routes->AddAsync(
        "/held", [this](const HttpRequest&, ReplyFunction reply) { held_.Add(std::move(reply)); });
    routes->AddAsync("/throws-async", [](const HttpRequest&, ReplyFunction) {
      throw std::runtime_error("the asynchronous route failed");
    });
    // The guard is handed to the table here, so a guard_ assigned after StartServer has no effect
    // on the running server.
    if (guard_) routes->SetGuard(guard_);
    std::vector<ListenerConfig> listeners;
    for (const std::string& host : hosts) listeners.push_back({ListenAddress{host, 0}, routes});
    server_ = std::make_unique<HttpServer>(options, listeners, log_.Sink());
    server_->Start();
    port_ = server_->BoundAddresses().at(0).port;
  }

  void TearDown() override {
    // The null check is for a test that has already reset the server itself. Members are destroyed
    // in reverse order, so held_ goes before server_; stopping here comes before both, while the
    // /held route can still use held_.
    if (server_) server_->Stop(std::chrono::seconds(5));
  }

  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  HeldReplies held_;
  RouteGuard guard_;  // set before StartServer to guard the routes that are not open
  testing::LogLines log_;
};

TEST_F(HttpServerTest, KeepAliveAnswersRequestsInOrderOnOneConnection) {
  StartServer();
  RawConnection connection("127.0.0.1", port_);
  ASSERT_TRUE(connection.Connected());
  // Two requests in one send (pipelined), then a third after the answers.
  ASSERT_TRUE(connection.Send(Get("/text?a=1") + Get("/text?b=2")));
  for (const char* expected : {"path=/text query=a=1\r\n", "path=/text query=b=2\r\n"}) {
    auto response = connection.ReadResponse();
    ASSERT_TRUE(response) << "no reply for " << expected;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, expected);
    // HTTP/1.1 connections persist by default, so a reply that keeps the connection open has no
    // need of a Connection header.
    EXPECT_EQ(response->head.find("Connection:"), std::string::npos) << response->head;
  }
  // Sent only after both answers were read, this shows that the connection outlives a pipelined
  // pair.
  ASSERT_TRUE(connection.Send(Get("/files/a/b.txt")));
  auto third = connection.ReadResponse();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->body, "/files/a/b.txt");
}

TEST_F(HttpServerTest, RequestsTheRoutesDoNotTakeGetTheirStatus) {
  StartServer();
  struct Row {
    const char* name;
    std::string request;
    int status;
    const char* headerLine;  // a line the reply must have, or nullptr
  };
  // The padding alone is as long as the limit, so the request line exceeds it whatever its value
  // is.
  const std::string longTarget = "/text?" + std::string(kRequestLineLimit, 'a');
  // Each value is a hundredth of the limit plus 10 bytes. The 200 fields built below therefore
  // come to more than twice the limit, while each one alone stays small and the request line stays
  // short: the refusal has to be 431, not 414.
  const std::string manyFields = std::string(kHeaderFieldsLimit / 100 + 10, 'x');
  std::string bigFields;
  for (int i = 0; i < 200; ++i)
    bigFields += "X-Field-" + std::to_string(i) + ": " + manyFields + "\r\n";
  // There is no CR LF anywhere in it, so the server has to refuse on the length alone rather than
  // wait for a line end that never comes.
  const std::string hugeLine = "GET /text?" + std::string(kHeaderLimit + 1000, 'b');
  const Row rows[] = {
      {"unknown path", Get("/nothing/here"), 404, nullptr},
      {"method a route does not take", "DELETE /text HTTP/1.1\r\nHost: x\r\n\r\n", 405,
       "Allow: GET, HEAD"},
      {"GET on a POST route", Get("/echo"), 405, "Allow: POST"},
      {"request line over its limit, head complete", Get(longTarget), 414, nullptr},
      {"request line over every limit, no line end yet", hugeLine, 414, nullptr},
      {"header fields over their limit", Get("/text", bigFields), 431, nullptr},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400, nullptr},
      {"a failing route", Get("/throws"), 500, nullptr},
  };
  // Every row has an exchange of its own, so a refusal that ends its connection cannot affect the
  // next row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto response = testing::Exchange("127.0.0.1", port_, row.request);
    ASSERT_TRUE(response) << "no reply";
    EXPECT_EQ(response->status, row.status) << response->head;
    if (row.headerLine != nullptr) {
      EXPECT_TRUE(response->HasHeaderLine(row.headerLine)) << response->head;
    }
  }
}

TEST_F(HttpServerTest, HostileHeadsGetNoSuccessAndTheServerGoesOn) {
  StartServer();
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"a NUL in a header value", std::string("GET /text HTTP/1.1\r\nHost: a\0b\r\n\r\n", 32)},
      {"two different lengths",
       "POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
      {"a length and chunks",
       "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n"
       "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {"a length past 64 bits",
       "POST /echo HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"},
      {"a bad chunk size", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"an HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"},
      {"a version that is none", "GET /text HTTP/9.9\r\n\r\n"},
      {"a blank in the method", "G ET /text HTTP/1.1\r\n\r\n"},
      {"bytes that are no HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawConnection connection("127.0.0.1", port_, std::chrono::seconds(5));
    ASSERT_TRUE(connection.Send(row.bytes));
    auto response = connection.ReadResponse();
    // Either a refusal or the connection closed; never a success.
    if (response) {
      EXPECT_GE(response->status, 400) << response->raw;
    }
  }
  // A fresh connection with an ordinary request, made after all the rows, shows that none of them
  // harmed the server as a whole.
  auto after = testing::Exchange("127.0.0.1", port_, Get("/text"));
  ASSERT_TRUE(after) << "the server stopped answering";
  EXPECT_EQ(after->status, 200);
}

TEST_F(HttpServerTest, AnExceptionFromARouteEndsItsConnectionOnly) {
  StartServer();
  struct Row {
    const char* name;
    std::string path;
  };
  const Row rows[] = {
      {"a blocking route", "/throws"},
      {"the same route again", "/throws"},
      {"an asynchronous route", "/throws-async"},
  };
  // The bystander completes one exchange first, so it is known to be an established connection
  // before anything throws.
  RawConnection bystander("127.0.0.1", port_);
  ASSERT_TRUE(bystander.Send(Get("/text?before")));
  ASSERT_TRUE(bystander.ReadResponse());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawConnection connection("127.0.0.1", port_, std::chrono::seconds(5));
    // A request pipelined behind the failing one is not answered: its connection ends.
    ASSERT_TRUE(connection.Send(Get(row.path) + Get("/text?after")));
    auto response = connection.ReadResponse();
    ASSERT_TRUE(response) << "no reply";
    EXPECT_EQ(response->status, 500);
    EXPECT_TRUE(response->HasHeaderLine("Connection: close")) << response->head;
    // An empty rest means that nothing followed the 500, so the pipelined /text request was
    // dropped with its connection.
    EXPECT_EQ(connection.ReadUntilClose(), "");
    EXPECT_TRUE(connection.PeerClosed());
    // Another connection goes on being served.
    ASSERT_TRUE(bystander.Send(Get("/text?during")));
    auto other = bystander.ReadResponse();
    ASSERT_TRUE(other) << "another connection was not answered";
    EXPECT_EQ(other->status, 200);
  }
  // The three rows raise three exceptions and all are counted, but /throws appears twice and is
  // logged once, which leaves two log lines.
  EXPECT_EQ(server_->Counters().HandlerExceptions(), 3u);
  EXPECT_EQ(log_.CountBeginningWith("an exception escaped"), 2)
      << "each kind of exception is logged once";
}

TEST_F(HttpServerTest, TheGuardRunsBeforeAnAsynchronousRouteThatIsNotOpen) {
  // Atomic because the guard runs on the server's side while the test's own thread reads the
  // count.
  std::atomic<int> guarded{0};
  // A response from the guard is sent in place of the route's; nullopt lets the request go on to
  // the route.
  guard_ = [&guarded](const HttpRequest& request) -> std::optional<HttpResponse> {
    ++guarded;
    if (request.header("X-Pass") == std::optional<std::string>("yes")) return std::nullopt;
    return Text(401, "sign in\r\n");
  };
  StartServer();
  RawConnection connection("127.0.0.1", port_);
  ASSERT_TRUE(connection.Send(Get("/held")));
  auto refused = connection.ReadResponse();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  // Looked at only after the 401 has been read, when the server has finished deciding about this
  // request. The 401 also leaves the connection open, and the next request uses it.
  EXPECT_TRUE(held_.replies.empty()) << "the route ran although the guard refused";
  ASSERT_TRUE(connection.Send(Get("/held", "X-Pass: yes\r\n")));
  ASSERT_TRUE(held_.WaitFor(1)) << "the route did not run once the guard let it through";
  // Index 0 belongs to the second request, since the refused one never reached the route and added
  // nothing.
  held_.replies[0](Text(200, "let through\r\n"));
  auto passed = connection.ReadResponse();
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->status, 200);
  EXPECT_EQ(passed->body, "let through\r\n");
  // One guard call for each of the two requests, whether refused or let through.
  EXPECT_EQ(guarded.load(), 2);
}

TEST_F(HttpServerTest, HeadGetsTheHeadersOfGetWithoutTheBody) {
  StartServer();
  RawConnection connection("127.0.0.1", port_);
  ASSERT_TRUE(connection.Send("HEAD /text?q HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/text?after")));
  // The argument marks a reply to HEAD. Its Content-Length has no body behind it, and a reader
  // that waited for one would take the start of the next reply instead.
  auto head = connection.ReadResponse(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The length is that of the body a GET would get: "path=/text query=q" is 18 bytes, and CR LF
  // makes 20.
  EXPECT_TRUE(head->HasHeaderLine("Content-Length: 20")) << head->head;
  // The next reply follows the head at once: no body bytes were sent in between.
  auto next = connection.ReadResponse();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "path=/text query=after\r\n");
}

TEST_F(HttpServerTest, BodyOfAPostReachesTheRoute) {
  StartServer();
  auto response =
      testing::Exchange("127.0.0.1", port_,
                        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nhello=world");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "hello=world");
  // One byte over the limit is the smallest body that must be refused. The declared length and the
  // bytes sent agree, so size is the only thing wrong with the request.
  auto tooLong = testing::Exchange(
      "127.0.0.1", port_,
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kBodyLimit + 1) +
          "\r\n\r\n" + std::string(kBodyLimit + 1, 'z'));
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 413);
}

TEST_F(HttpServerTest, StreamedReplyArrivesChunkedAndWhole) {
  StartServer();
  auto response = testing::Exchange("127.0.0.1", port_, Get("/stream"));
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->HasHeaderLine("Transfer-Encoding: chunked")) << response->head;
  EXPECT_EQ(response->body, "piece 0\npiece 1\npiece 2\npiece 3\npiece 4\n");
}

TEST_F(HttpServerTest, ListensOnIpv4AndIpv6AtOnce) {
  StartServer({}, {"127.0.0.1", "::1"});
  const auto bound = server_->BoundAddresses();
  ASSERT_EQ(bound.size(), 2u);
  // Each listener asked for port 0 and has a port of its own, so the loop uses the address's port
  // and not port_, which belongs to the first.
  for (const ListenAddress& address : bound) {
    SCOPED_TRACE(FormatListenAddress(address));
    auto response = testing::Exchange(address.host, address.port, Get("/text"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
  }
}

TEST_F(HttpServerTest, SlowClientIsClosedAfterTheHeadTimeout) {
  ServerOptions options;
  options.headerTimeout = std::chrono::milliseconds(300);
  StartServer(options);
  RawConnection connection("127.0.0.1", port_);
  ASSERT_TRUE(connection.Send("GET /text?half-a-requ"));
  EXPECT_TRUE(connection.WaitForClose()) << "the server kept a half request line open";
  // An idle connection after a reply is closed after the idle timeout too.
  options.idleTimeout = std::chrono::milliseconds(300);
  // The first server is stopped before StartServer puts a new one in its place. The options are
  // read when a server is made, so the idle timeout needs a new server to take effect.
  server_->Stop(std::chrono::seconds(5));
  StartServer(options);
  RawConnection idle("127.0.0.1", port_);
  ASSERT_TRUE(idle.Send(Get("/text")));
  // The reply is read first, so what runs out afterwards is the wait for another request and not
  // the time for a head.
  ASSERT_TRUE(idle.ReadResponse());
  EXPECT_TRUE(idle.WaitForClose()) << "the server kept an idle connection open";
}

TEST_F(HttpServerTest, ConnectionsPastTheCapAreClosedAndTheOthersStillAnswered) {
  ServerOptions options;
  options.maxConnections = 3;
  StartServer(options);
  // Each holds a request in flight, so none is idle and none can be closed to make room.
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawConnection>("127.0.0.1", port_));
    ASSERT_TRUE(open.back()->Send(Get("/held")));
  }
  // All three requests must have reached the route before the extra connection is opened;
  // otherwise it could take one of the three places and be served.
  ASSERT_TRUE(held_.WaitFor(3));
  RawConnection extra("127.0.0.1", port_);
  ASSERT_TRUE(extra.Connected());
  EXPECT_TRUE(extra.WaitForClose()) << "a connection past the cap was kept";
  for (std::size_t i = 0; i < open.size(); ++i) {
    held_.replies[i](Text(200, "OK\r\n"));
    auto response = open[i]->ReadResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
  }
  EXPECT_GE(server_->Counters().RefusedConnections(), 1u);
  // Once one closes, a new connection is served again.
  open.front()->Close();
  // The server learns of the close in its own time, so the first attempts may still be refused.
  // 200 attempts with 25 ms between them allow about 5 seconds of waiting.
  std::optional<RawResponse> again;
  for (int attempt = 0; attempt < 200 && !again; ++attempt) {
    again = testing::Exchange("127.0.0.1", port_, Get("/text"));
    if (!again) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(again) << "no connection was served after one closed";
  EXPECT_EQ(again->status, 200);
}

TEST_F(HttpServerTest, StopAnswersTheRequestInFlightWithoutConnectionCloseThenCloses) {
  StartServer();
  RawConnection inFlight("127.0.0.1", port_);
  RawConnection idle("127.0.0.1", port_);
  ASSERT_TRUE(idle.Send(Get("/text")));
  ASSERT_TRUE(idle.ReadResponse());
  ASSERT_TRUE(inFlight.Send(Get("/held")));
  ASSERT_TRUE(held_.WaitFor(1));
  // Stop runs on another thread because it waits for the held request, and that reply is released
  // further down by this one.
  auto stopped =
      std::async(std::launch::async, [this] { server_->Stop(std::chrono::seconds(20)); });
  // The idle connection's end is the sign that the stop has begun. Only then is the reply
  // released, so it is certain to be written during the stop and not before it.
  EXPECT_TRUE(idle.WaitForClose()) << "an idle connection outlived the stop";
  held_.replies[0](Text(200, "OK\r\n"));
  auto response = inFlight.ReadResponse();
  ASSERT_TRUE(response) << "the request in flight got no reply";
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->head.find("Connection"), std::string::npos) << response->head;
  EXPECT_EQ(response->body, "OK\r\n");
  EXPECT_TRUE(inFlight.WaitForClose());
  // Waits until Stop has returned, and passes on an exception from it. The server must not be
  // destroyed while the other thread is still inside it.
  stopped.get();
  // Leaves server_ null, so TearDown does not stop it a second time.
  server_.reset();
}

}  // namespace
}  // namespace stats
