#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AccessGuard.h"
#include "DashboardRoutes.h"
#include "ExportFormat.h"
#include "HttpServer.h"
#include "OperatorRoutes.h"
#include "RawClient.h"
#include "ReportReader.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats {
namespace {

using testing::MakeReport;
using testing::MsPerDay;

constexpr std::int64_t Today = 20500;  // 2026-02-16, a Monday

const std::string Token(40, 't');

std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " + Token +
         "\r\n\r\n";
}

// The file descriptors this process holds: the server's connections and readers are among them.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// A client that asks for a download and then reads nothing more: its receive buffer is made
// small before it connects, so the server's writes stop once the kernel's buffers are full.
class StalledClient {
 public:
  StalledClient(std::uint16_t port, const std::string& target) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string request = Get(target);
    connected_ = connected_ && send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
                                   static_cast<ssize_t>(request.size());
  }
  ~StalledClient() { Vanish(); }

  bool Connected() const { return connected_; }
  // The first bytes of the reply (its status line), within 20 s.
  std::string FirstBytes() {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 20000) != 1) return "";
    char bytes[64];
    const ssize_t got = recv(fd_, bytes, sizeof bytes, 0);
    return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : "";
  }
  // Gone without a word, as a browser tab that is closed.
  void Vanish() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class ExportStreamingTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    auto store = OpenReportStore(database_, backend_->Options());
    // Three weeks of a few reports, with a code a spreadsheet would run.
    store->StoreBatch({
        testing::WithVersion(
            MakeReport("Alpha", "Unstable", "Windows XP", (Today - 9) * MsPerDay + 3600000), "2.4"),
        MakeReport("=Hostile,Co", "Other: slow, \"really\"", "Windows 7",
                   (Today - 9) * MsPerDay + 7200000),
        MakeReport("Alpha", "Too expensive", "Windows XP", (Today - 2) * MsPerDay),
        MakeReport("Alpha", "Unstable", "Windows XP", (Today - 2) * MsPerDay + 1000),
        MakeReport("Alpha", "Unstable", "Windows XP", Today * MsPerDay + 5000),
    });
    // A product whose export is megabytes, far more than the sockets' buffers hold.
    std::vector<IngestReport> big;
    for (int i = 0; i < 3000; ++i) {
      big.push_back(MakeReport("Big",
                               "Other: " + std::string(2000, static_cast<char>('a' + i % 26)),
                               "Windows 10", (Today - 30) * MsPerDay + i));
    }
    store->StoreBatch(big);
  }

  void TearDown() override {
    if (server_) server_->Stop(std::chrono::seconds(5));
  }

  // The dashboard as `serve` puts it together, with one reading thread and one waiting place,
  // so that a read held by a stalled download would hold up every other one.
  void Start(std::chrono::milliseconds idleTimeout) {
    auto routes = std::make_shared<RouteTable>();
    AddHealthRoute(*routes, [] { return true; });
    DashboardSettings settings;
    settings.database = database_;
    AccessSettings access;
    access.token = Token;
    settings.access = std::make_shared<DashboardAccess>(std::move(access));
    settings.today = [] { return Today; };
    settings.threads = 1;
    settings.waiting = 1;
    AddDashboardRoutes(*routes, settings);
    ServerOptions options;
    options.ioThreads = 1;
    options.workerThreads = 2;
    options.idleTimeout = idleTimeout;
    server_ = std::make_unique<HttpServer>(
        options, std::vector<ListenerConfig>{{ListenAddress{"127.0.0.1", 0}, routes}}, nullptr);
    server_->Start();
    port_ = server_->BoundAddresses().at(0).port;
  }

  std::optional<testing::RawResponse> Fetch(const std::string& target) {
    return testing::Exchange("127.0.0.1", port_, Get(target));
  }

  // Waits (at most 20 s) until this process holds `count` descriptors or fewer.
  bool DescriptorsFallTo(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (OpenDescriptors() > count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // What this process holds once nothing has changed for half a second (at most 20 s).
  static std::size_t SettledDescriptors() {
    std::size_t last = OpenDescriptors();
    int same = 0;
    for (int i = 0; i < 400 && same < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::size_t now = OpenDescriptors();
      same = now == last ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
};

// The bytes of the counts exports, written out whole: the header, the columns, the formula guard,
// the quoting and the JSON framing as the exports have always had them, though the rows come from
// three weeks read one at a time.
TEST_P(ExportStreamingTest, CountsExportsGiveTheirBytesExactly) {
  if (IsSkipped()) return;
  Start(std::chrono::seconds(60));
  const std::string period = "since=2026-02-01&until=2026-02-16";
  const auto csv = Fetch("/export/counts.csv?" + period);
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->status, 200);
  EXPECT_TRUE(csv->HasHeaderLine("Content-Type: text/csv; charset=utf-8"));
  EXPECT_TRUE(csv->HasHeaderLine("Content-Disposition: attachment; filename=\"counts.csv\""));
  EXPECT_TRUE(csv->HasHeaderLine("Transfer-Encoding: chunked"));
  EXPECT_EQ(csv->body,
            "day,product,version,reason,os,count\r\n"
            "2026-02-07,\"'=Hostile,Co\",,Other,Windows 7,1\r\n"
            "2026-02-07,Alpha,2.4,Unstable,Windows XP,1\r\n"
            "2026-02-14,Alpha,,Unstable,Windows XP,1\r\n"
            "2026-02-14,Alpha,,Too expensive,Windows XP,1\r\n"
            "2026-02-16,Alpha,,Unstable,Windows XP,1\r\n");
  const auto weeks = Fetch("/export/counts.json?" + period + "&by=week&group=reason");
  ASSERT_TRUE(weeks);
  EXPECT_EQ(weeks->status, 200);
  EXPECT_TRUE(weeks->HasHeaderLine("Content-Type: application/json"));
  EXPECT_EQ(weeks->body,
            "{\"by\":\"week\",\"columns\":[\"week\",\"reason\",\"count\"],\"rows\":["
            "{\"week\":\"2026-02-02\",\"reason\":\"Unstable\",\"count\":1},"
            "{\"week\":\"2026-02-02\",\"reason\":\"Other\",\"count\":1},"
            "{\"week\":\"2026-02-09\",\"reason\":\"Unstable\",\"count\":1},"
            "{\"week\":\"2026-02-09\",\"reason\":\"Too expensive\",\"count\":1},"
            "{\"week\":\"2026-02-16\",\"reason\":\"Unstable\",\"count\":1}]}\n");
  // A period without counts: the header and an empty list.
  const auto none = Fetch("/export/counts.json?since=2025-01-01&until=2025-01-31&group=");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->body, "{\"by\":\"day\",\"columns\":[\"day\",\"count\"],\"rows\":[]}\n");
}

// The reports' exports in many chunks are the rows the export builder writes for the reports the
// reader gives, byte for byte.
TEST_P(ExportStreamingTest, ReportExportsAreTheBuildersBytes) {
  if (IsSkipped()) return;
  Start(std::chrono::seconds(60));
  const auto reader = OpenReportReader(database_);
  for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::JsonLines}) {
    const bool csv = format == ExportFormat::Csv;
    SCOPED_TRACE(csv ? "csv" : "json");
    std::string expected = ExportHeader(format);
    reader->ForEachReport({}, [&](const StoredReport& report) {
      AppendExportRow(format, report, expected);
      return true;
    });
    const auto response = Fetch(std::string(csv ? "/export.csv" : "/export.json") + "?period=all");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(
        response->HasHeaderLine(std::string("Content-Disposition: attachment; filename=\"") +
                                (csv ? "reports.csv" : "reports.jsonl") + "\""));
    EXPECT_GT(expected.size(), std::size_t{6} << 20);
    EXPECT_TRUE(response->body == expected) << "the bodies differ";
  }
}

// A download that the client stops reading holds neither a reading thread nor a queue place:
// the page, the other exports and /health are answered meanwhile, on the one dashboard thread.
// Once it vanishes, or once the idle timeout gives up on its write, its connection and what the
// export held are let go: the process holds as many descriptors as before it.
TEST_P(ExportStreamingTest, ASlowOrVanishingReaderStallsNothingAndLeaksNothing) {
  if (IsSkipped()) return;
  for (const bool vanishes : {true, false}) {
    SCOPED_TRACE(vanishes ? "the reader vanishes" : "the reader stays, reading nothing");
    // Without a vanishing reader, the server gives up on a write after this long.
    Start(vanishes ? std::chrono::seconds(60) : std::chrono::seconds(1));
    // Once, so that the pool has opened the readers this takes; then what the process holds.
    {
      StalledClient stalled(port_, "/export.csv?product=Big&period=all");
      ASSERT_TRUE(stalled.Connected());
      ASSERT_EQ(stalled.FirstBytes().rfind("HTTP/1.1 200", 0), 0u);
      for (const char* target :
           {"/health", "/?period=all", "/api/summary?period=all", "/export/counts.csv?period=all",
            "/export.json?product=Alpha&period=all"}) {
        SCOPED_TRACE(target);
        const auto answer = Fetch(target);
        ASSERT_TRUE(answer) << "waited behind the stalled download";
        EXPECT_EQ(answer->status, 200);
      }
    }
    const std::size_t before = SettledDescriptors();
    // Rounds of the same: a reader that one round kept would make the next round's two at once
    // open one more, which stays.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      StalledClient stalled(port_, "/export.json?product=Big&period=all");
      ASSERT_TRUE(stalled.Connected());
      ASSERT_EQ(stalled.FirstBytes().rfind("HTTP/1.1 200", 0), 0u);
      const auto answer = Fetch("/export/counts.json?period=all");
      ASSERT_TRUE(answer) << "waited behind the stalled download";
      EXPECT_EQ(answer->status, 200);
      if (vanishes) {
        stalled.Vanish();
        EXPECT_TRUE(DescriptorsFallTo(before)) << "the vanished download was kept";
      } else {
        // Still connected, never reading: only the client's own socket may stay.
        EXPECT_TRUE(DescriptorsFallTo(before + 1)) << "the stalled download was kept";
      }
    }
    EXPECT_TRUE(DescriptorsFallTo(before));
    server_->Stop(std::chrono::seconds(5));
    server_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExportStreamingTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });

}  // namespace
}  // namespace stats
