#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionRegistry.h"
#include "HeadBudget.h"
#include "HttpServer.h"
#include "InProcessServerSupport.h"
#include "RawClient.h"

namespace stats {
namespace {

using testing::RawConnection;
using testing::RawResponse;
using Clock = std::chrono::steady_clock;

std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

// The share of connections and of head bytes over real sockets. Clients are told apart by their
// source address in 127.0.0.0/8, as clients on the internet are by theirs.
class ConnectionShareTest : public ::testing::Test {
 protected:
  void StartServer(ServerOptions options) {
    auto routes = std::make_shared<RouteTable>();
    // Stands for the operators' /health: answered by the front end's worker pool, as it is.
    RouteOptions open;
    open.open = true;
    routes->Add(
        "/health",
        [](const HttpRequest&) {
          HttpResponse response;
          response.headers.emplace_back("Content-Type", "text/plain");
          response.body = "healthy\r\n";
          return response;
        },
        open);
    // Holds its request in flight until the test replies.
    routes->AddAsync(
        "/held", [this](const HttpRequest&, ReplyFunction reply) { held_.Add(std::move(reply)); });
    routes->Add("/key", [](const HttpRequest& request) {
      HttpResponse response;
      response.headers.emplace_back("Content-Type", "text/plain");
      response.body = request.clientKey;
      return response;
    });
    server_ = std::make_unique<HttpServer>(
        options, std::vector<ListenerConfig>{{ListenAddress{"127.0.0.1", 0}, routes}}, log_.Sink());
    server_->Start();
    port_ = server_->BoundAddresses().at(0).port;
  }

  void TearDown() override {
    if (server_) server_->Stop(std::chrono::seconds(5));
  }

  std::unique_ptr<RawConnection> Connect(
      const std::string& source, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto connection = std::make_unique<RawConnection>("127.0.0.1", port_, timeout, source);
    EXPECT_TRUE(connection->Connected()) << "cannot connect from " << source;
    return connection;
  }

  // Opens `count` connections from `source`, each answered one /health and then left idle.
  std::vector<std::unique_ptr<RawConnection>> HoldIdle(const std::string& source, int count) {
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < count; ++i) {
      held.push_back(Connect(source));
      EXPECT_TRUE(held.back()->Send(Get("/health")));
      const auto response = held.back()->ReadResponse();
      EXPECT_TRUE(response && response->status == 200) << source << " connection " << i;
    }
    return held;
  }

  // /health from another client: answered 200 within one second.
  void ExpectHealthAnswered(const std::string& source) {
    const auto start = Clock::now();
    auto connection = Connect(source, std::chrono::seconds(1));
    ASSERT_TRUE(connection->Send(Get("/health")));
    const auto response = connection->ReadResponse();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ASSERT_TRUE(response) << "/health from " << source << " got no answer within one second";
    EXPECT_EQ(response->status, 200);
    EXPECT_LT(took, 1000);
  }

  bool WaitForHeld(std::size_t count) { return held_.WaitFor(count, std::chrono::seconds(10)); }

  void ReplyHeld(std::size_t index) {
    HttpResponse response;
    response.body = "OK\r\n";
    held_.Reply(index, std::move(response));
  }

  // Waits until the budget of unfinished heads lends out `bytes`: the server has read that much.
  bool WaitForHeldHeadBytes(std::size_t bytes) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (server_->HeldHeadBytes() != bytes) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  testing::LogLines log_;
  testing::HeldReplies held_;
};

TEST_F(ConnectionShareTest, OneClientHoldingItsShareLeavesHealthToOthers) {
  ServerOptions options;
  options.maxConnections = 200;
  options.maxConnectionsPerClient = DefaultConnectionsPerClient(options.maxConnections);
  ASSERT_EQ(options.maxConnectionsPerClient, 12u);
  StartServer(options);
  // One client opens every connection the server has and leaves each idle after one /health.
  std::vector<std::unique_ptr<RawConnection>> greedy;
  int answered = 0;
  int closed = 0;
  for (int i = 0; i < 200; ++i) {
    greedy.push_back(Connect("127.0.0.2", std::chrono::seconds(5)));
    if (!greedy.back()->Send(Get("/health"))) {
      ++closed;
      continue;
    }
    const auto response = greedy.back()->ReadResponse();
    if (response) {
      EXPECT_EQ(response->status, 200);
      ++answered;
    } else {
      ++closed;
    }
  }
  EXPECT_EQ(answered, 12) << "one client got more than its share";
  EXPECT_EQ(closed, 188);
  EXPECT_GE(server_->Counters().RefusedConnections(), 188u);
  EXPECT_EQ(server_->OpenConnections(), 12u);
  ExpectHealthAnswered("127.0.0.3");
}

TEST_F(ConnectionShareTest, WhenFullTheLongestIdleConnectionMakesRoom) {
  ServerOptions options;
  options.maxConnections = 8;
  options.maxConnectionsPerClient = 4;
  StartServer(options);
  auto first = HoldIdle("127.0.0.4", 4);
  auto second = HoldIdle("127.0.0.5", 4);
  ASSERT_EQ(server_->OpenConnections(), 8u);
  // Full of idle connections: another client is answered, and the connection idle longest (the
  // first client's first) was closed to make room.
  ExpectHealthAnswered("127.0.0.6");
  EXPECT_TRUE(first.front()->WaitForClose()) << "the longest idle connection was kept";
  for (std::size_t i = 0; i < second.size(); ++i) {
    SCOPED_TRACE("the second client's connection " + std::to_string(i));
    ASSERT_TRUE(second[i]->Send(Get("/health")));
    const auto response = second[i]->ReadResponse();
    ASSERT_TRUE(response) << "a connection idle for less time was closed";
    EXPECT_EQ(response->status, 200);
  }
}

TEST_F(ConnectionShareTest, WhenFullAndNoneIdleTheNewConnectionIsClosed) {
  ServerOptions options;
  options.maxConnections = 4;
  options.maxConnectionsPerClient = 4;
  StartServer(options);
  // Four connections each with a request in flight: none waits for a request.
  std::vector<std::unique_ptr<RawConnection>> busy;
  for (int i = 0; i < 4; ++i) {
    busy.push_back(Connect("127.0.0.7"));
    ASSERT_TRUE(busy.back()->Send(Get("/held")));
  }
  ASSERT_TRUE(WaitForHeld(4));
  auto extra = Connect("127.0.0.8", std::chrono::seconds(5));
  extra->Send(Get("/health"));
  EXPECT_FALSE(extra->ReadResponse()) << "a connection past the cap was served";
  EXPECT_TRUE(extra->WaitForClose());
  for (std::size_t i = 0; i < busy.size(); ++i) {
    ReplyHeld(i);
    const auto response = busy[i]->ReadResponse();
    ASSERT_TRUE(response) << "a connection with a request in flight was closed";
    EXPECT_EQ(response->status, 200);
  }
}

TEST_F(ConnectionShareTest, UnfinishedHeadsPastTheBudgetAreRefusedAndHealthStillAnswers) {
  ServerOptions options;
  options.maxHeadBytes = 1 << 20;
  options.maxHeadBytesPerClient = 512 << 10;
  options.headerTimeout = std::chrono::seconds(30);
  StartServer(options);
  // 255 KB of a request line, without its end: the head is buffered whole until it ends. Each
  // takes a 256 KiB buffer, of which 252 KiB from the budget: two fit in a client's share, four in
  // all.
  const std::string unfinished = "GET /health?" + std::string(255000, 'a');
  const auto holds = [&](const std::string& source) {
    auto connection = Connect(source, std::chrono::seconds(5));
    connection->Send(unfinished);
    return connection;
  };
  // A refused head gets 503 or, when the rest of what was sent makes the close a reset, only
  // the close; either comes at once, where a head within the budget waits for its end.
  const auto refused = [](RawConnection& connection) {
    const auto response = connection.ReadResponse();
    if (response) {
      EXPECT_EQ(response->status, 503) << response->raw;
      return response->status == 503;
    }
    return connection.WaitForClose();
  };
  std::vector<std::unique_ptr<RawConnection>> held;
  held.push_back(holds("127.0.0.9"));
  held.push_back(holds("127.0.0.9"));
  held.push_back(holds("127.0.0.10"));
  held.push_back(holds("127.0.0.10"));
  // Each is within the budget, and kept waiting for the rest of its head.
  const std::size_t perHead = (256 << 10) - kFreeHeadBytes;
  ASSERT_TRUE(WaitForHeldHeadBytes(4 * perHead)) << server_->HeldHeadBytes();
  {
    SCOPED_TRACE("a third head of one client, past its share");
    auto third = holds("127.0.0.9");
    EXPECT_TRUE(refused(*third));
  }
  {
    SCOPED_TRACE("another client's head, past the total");
    auto other = holds("127.0.0.11");
    EXPECT_TRUE(refused(*other));
  }
  ExpectHealthAnswered("127.0.0.12");
  EXPECT_EQ(log_.Count("hold the whole budget of 1 MiB"), 1);
  // The heads within the budget are served once they end.
  for (std::size_t i = 0; i < held.size(); ++i) {
    SCOPED_TRACE("held head " + std::to_string(i));
    ASSERT_TRUE(held[i]->Send(" HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    const auto response = held[i]->ReadResponse();
    ASSERT_TRUE(response) << "a head within the budget was not served";
    EXPECT_EQ(response->status, 200);
  }
  // Their bytes went back to the budget: a long head from the client that was refused fits now.
  ASSERT_TRUE(WaitForHeldHeadBytes(0)) << server_->HeldHeadBytes();
  EXPECT_EQ(log_.Count("fit in their budget of 1 MiB again"), 1);
  auto after = holds("127.0.0.11");
  ASSERT_TRUE(after->Send(" HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  const auto response = after->ReadResponse();
  ASSERT_TRUE(response) << "the budget did not get its bytes back";
  EXPECT_EQ(response->status, 200);
}

TEST_F(ConnectionShareTest, BehindATrustedFrontTheClientIsTheForwardedAddress) {
  ServerOptions options;
  options.trustedProxies = TrustedProxies::Parse({"127.0.0.13"});
  options.maxConnectionsPerClient = 2;
  StartServer(options);
  struct Row {
    const char* name;
    const char* source;
    const char* headers;
    const char* key;
  };
  const Row rows[] = {
      {"from the front", "127.0.0.13", "X-Forwarded-For: 6.6.6.6, 203.0.113.5\r\n", "203.0.113.5"},
      {"from the front, Forwarded", "127.0.0.13", "Forwarded: for=\"[2001:db8:1:2::9]:443\"\r\n",
       "2001:db8:1:2::/64"},
      {"from the front, two fields", "127.0.0.13",
       "X-Forwarded-For: 203.0.113.5\r\nX-Forwarded-For: 198.51.100.7\r\n", "198.51.100.7"},
      {"from the front, without a header", "127.0.0.13", "", "127.0.0.13"},
      {"not from the front", "127.0.0.14", "X-Forwarded-For: 203.0.113.5\r\n", "127.0.0.14"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto connection = Connect(row.source);
    ASSERT_TRUE(
        connection->Send(std::string("GET /key HTTP/1.1\r\nHost: x\r\n") + row.headers + "\r\n"));
    const auto response = connection->ReadResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, row.key);
  }
  // The front carries many clients: the per-client cap does not apply to it.
  std::vector<std::unique_ptr<RawConnection>> front;
  for (int i = 0; i < 5; ++i) {
    front.push_back(Connect("127.0.0.13"));
    ASSERT_TRUE(front.back()->Send(Get("/health")));
    ASSERT_TRUE(front.back()->ReadResponse()) << "the front's connection " << i << " was closed";
  }
}

}  // namespace
}  // namespace stats
