#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AccessGuard.h"
#include "DashboardRoutes.h"
#include "HttpServer.h"
#include "OperatorRoutes.h"
#include "RawClient.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::RawConnection;

constexpr std::int64_t Today = 20500;

// Holds every thread that enters until the test opens it (or 30 s pass, so that a failed test
// still ends), and counts who entered.
class Gate {
 public:
  void Enter() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
  }
  bool WaitEntered(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return entered_ >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

// Without a token there is no dashboard, so every test's server has this one.
const std::string Token(40, 't');

std::string GetWithoutToken(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + Token +
         "\r\n\r\n";
}

std::shared_ptr<DashboardAccess> AccessWithToken() {
  AccessSettings access;
  access.token = Token;
  return std::make_shared<DashboardAccess>(std::move(access));
}

class DashboardIsolationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = "sqlite:" + (folder_.Path() / "reports.db").string();
    OpenReportStore(database_, {})
        ->StoreBatch(
            {testing::MakeReport("Product", "Unstable", "Windows XP", Today * testing::MsPerDay)});
  }

  void TearDown() override {
    gate_.Open();
    if (server_) server_->Stop(std::chrono::seconds(5));
  }

  // The server as `serve` puts it together: /health, a blocking route that holds a worker
  // thread (as /metrics or a slow guard could), and the dashboard with `threads` reading
  // threads and `waiting` places in its queue, its reads held at the gate.
  void Start(std::size_t threads, std::size_t waiting) {
    auto routes = std::make_shared<RouteTable>();
    AddHealthRoute(*routes, [] { return true; });
    DashboardSettings settings;
    settings.database = database_;
    settings.access = AccessWithToken();
    settings.today = [this] {
      gate_.Enter();
      return Today;
    };
    settings.threads = threads;
    settings.waiting = waiting;
    AddDashboardRoutes(*routes, settings);
    routes->Add("/hold", [this](const HttpRequest&) {
      gate_.Enter();
      HttpResponse response;
      response.body = "held\r\n";
      return response;
    });
    ServerOptions options;
    options.ioThreads = 1;
    options.workerThreads = 2;
    server_ = std::make_unique<HttpServer>(
        options, std::vector<ListenerConfig>{{ListenAddress{"127.0.0.1", 0}, routes}}, nullptr);
    server_->Start();
    port_ = server_->BoundAddresses().at(0).port;
  }

  std::unique_ptr<RawConnection> Send(const std::string& target) {
    auto connection = std::make_unique<RawConnection>("127.0.0.1", port_);
    EXPECT_TRUE(connection->Connected());
    EXPECT_TRUE(connection->Send(Get(target)));
    return connection;
  }

  testing::TemporaryFolder folder_;
  std::string database_;
  Gate gate_;
  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
};

TEST_F(DashboardIsolationTest, HealthAnswersWhileEveryWorkerAndDashboardThreadIsBusy) {
  Start(2, 2);
  std::vector<std::unique_ptr<RawConnection>> held;
  // Both of the server's workers held, then both dashboard threads, then both queue places.
  held.push_back(Send("/hold"));
  held.push_back(Send("/hold"));
  ASSERT_TRUE(gate_.WaitEntered(2)) << "the blocking routes never ran";
  held.push_back(Send("/?period=all"));
  held.push_back(Send("/api/summary?period=all"));
  ASSERT_TRUE(gate_.WaitEntered(4)) << "the dashboard's reads never started";
  held.push_back(Send("/?period=7"));
  held.push_back(Send("/export.csv?period=all"));

  // /health does not queue behind any of them. (The wait is generous: this shows that it
  // answers at all, not how fast.)
  RawConnection health("127.0.0.1", port_, std::chrono::seconds(10));
  ASSERT_TRUE(health.Send(Get("/health")));
  const auto healthy = health.ReadResponse();
  ASSERT_TRUE(healthy) << "/health waited behind the dashboard";
  EXPECT_EQ(healthy->status, 200);
  EXPECT_EQ(healthy->body, "healthy\r\n");

  // With the queue full, one more page is refused at once instead of waiting.
  RawConnection refused("127.0.0.1", port_, std::chrono::seconds(10));
  ASSERT_TRUE(refused.Send(Get("/?period=30")));
  const auto busy = refused.ReadResponse();
  ASSERT_TRUE(busy) << "a page past the queue's bound was queued";
  EXPECT_EQ(busy->status, 503);
  EXPECT_TRUE(busy->HasHeaderLine("Retry-After: 2"));

  // Once the reads may go on, every held request gets its reply.
  gate_.Open();
  const int expected[] = {200, 200, 200, 200, 200, 200};
  for (std::size_t i = 0; i < held.size(); ++i) {
    SCOPED_TRACE("held request " + std::to_string(i));
    const auto response = held[i]->ReadResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, expected[i]);
  }
}

TEST_F(DashboardIsolationTest, TheGuardStillCoversTheDashboardsOwnRoutes) {
  // A token is required and none is sent: refused before any read is queued.
  auto routes = std::make_shared<RouteTable>();
  DashboardSettings settings;
  settings.database = database_;
  settings.access = AccessWithToken();
  AddDashboardRoutes(*routes, settings);
  server_ = std::make_unique<HttpServer>(
      ServerOptions{}, std::vector<ListenerConfig>{{ListenAddress{"127.0.0.1", 0}, routes}},
      nullptr);
  server_->Start();
  port_ = server_->BoundAddresses().at(0).port;
  for (const char* target : {"/", "/api/summary", "/export.csv", "/export.json"}) {
    SCOPED_TRACE(target);
    const auto response = testing::Exchange("127.0.0.1", port_, GetWithoutToken(target));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401);
  }
  const auto allowed =
      testing::Exchange("127.0.0.1", port_, Get("/api/summary"));
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 200);
}

}  // namespace
}  // namespace stats
