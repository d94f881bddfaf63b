#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"
#include "Waiting.h"

// Requests an attacker would send to the public ingest URL, each over a real socket to a real
// uninstall-stats process: every row gets its refusal (or a close without a reply), exactly one
// reply where the bytes after a refused head could be taken for another request, nothing is
// stored from a refused request, and the process still answers /health after every row.

namespace stats {
namespace {

using testing::HealthStatus;
using testing::QueryNumber;
using testing::RawConnection;
using testing::RawResponse;
using testing::ServerProcess;

constexpr const char* kIngest = "/stat/uninstall.php";

std::string Report(const std::string& product) {
  return std::string(kIngest) + "?prj=" + product + "&reason=Unstable&os=Windows+XP";
}

std::string Head(const std::string& requestLine, const std::string& fields = "") {
  return requestLine + "\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

class HostileRequestsProcessTest : public testing::ServeProcessFixture {
 protected:
  void SetUp() override {
    ServeProcessFixture::SetUp();
    if (HasFatalFailure()) return;
    // A short head timeout, so that a client trickling its bytes is closed within the test's
    // bounds; two io threads, so that a row that ties up one does not hide behind the other.
    server_ = Start({"--header-timeout", "2", "--threads", "2"});
    ASSERT_NE(port_, 0);
  }

  void TearDown() override {
    if (server_) {
      EXPECT_EQ(server_->CountLines("an exception escaped"), 0u) << server_->Log();
      server_->Signal(SIGTERM);
      EXPECT_EQ(server_->WaitForExit(), 0) << server_->Log();
    }
    ServeProcessFixture::TearDown();
  }

  long long Stored(const std::string& product) {
    return QueryNumber(database_, "SELECT count(*) FROM reports WHERE product = '" + product + "'");
  }

  std::unique_ptr<ServerProcess> server_;
};

TEST_F(HostileRequestsProcessTest, EveryRowGetsItsOutcomeAndTheServerGoesOn) {
  struct Row {
    const char* name;
    std::string bytes;
    int status;   // the one reply expected; 0: the connection is closed without a reply
    bool closes;  // the connection ends after the reply (nothing else is answered on it)
    const char* headerLine = nullptr;  // a line the reply must have, or nullptr
  };
  const std::string health = "GET /health HTTP/1.1";
  const std::string smuggled = Head("GET " + Report("Smuggled") + " HTTP/1.1");
  std::string tenThousandFields;
  for (int i = 0; i < 10000; ++i) tenThousandFields += "F" + std::to_string(i) + ": v\r\n";
  const std::string mebibyte(1024 * 1024, 'b');
  const std::string sixtyFourKiB(65536, 'b');

  const Row rows[] = {
      // The head that ended the process: a field value past Beast's 65,535 bytes.
      {"a field value of 70,000 bytes on the ingest URL",
       Head("GET " + Report("Long") + " HTTP/1.1", "X: " + std::string(70000, 'b') + "\r\n"), 431,
       true},
      {"a field name of 65,536 bytes", Head(health, sixtyFourKiB + ": v\r\n"), 431, true},
      {"a field value of 65,536 bytes", Head(health, "X: " + sixtyFourKiB + "\r\n"), 431, true},
      {"a field name of 1 MiB", Head(health, mebibyte + ": v\r\n"), 431, true},
      {"a field value of 1 MiB", Head(health, "X: " + mebibyte + "\r\n"), 431, true},
      {"10,000 fields", Head(health, tenThousandFields), 431, true},

      // A coding other than chunked alone: the bytes after the head must not become a request.
      {"Transfer-Encoding: gzip",
       Head("GET " + Report("Carrier") + " HTTP/1.1", "Transfer-Encoding: gzip\r\n") + smuggled,
       400, true},
      {"Transfer-Encoding: identity",
       Head("GET " + Report("Carrier") + " HTTP/1.1", "Transfer-Encoding: identity\r\n") + smuggled,
       400, true},
      {"Transfer-Encoding: chunked, gzip",
       Head("GET " + Report("Carrier") + " HTTP/1.1", "Transfer-Encoding: chunked, gzip\r\n") +
           smuggled,
       400, true},
      {"Transfer-Encoding: xchunked",
       Head("GET " + Report("Carrier") + " HTTP/1.1", "Transfer-Encoding: xchunked\r\n") + smuggled,
       400, true},
      {"Transfer-Encoding twice",
       Head("POST /nothing HTTP/1.1", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") +
           "0\r\n\r\n" + smuggled,
       400, true},
      {"Transfer-Encoding and Content-Length",
       Head("POST /nothing HTTP/1.1", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") +
           "0\r\n\r\n" + smuggled,
       400, true},
      {"Content-Length and Transfer-Encoding: gzip",
       Head("POST /nothing HTTP/1.1", "Transfer-Encoding: gzip\r\nContent-Length: 0\r\n") +
           smuggled,
       400, true},
      {"obs-fold", Head(health, "X-A: a\r\n b\r\n") + smuggled, 400, true},
      {"obs-fold right after the colon", Head(health, "X-A:\r\n\tb\r\n") + smuggled, 400, true},
      {"Content-Length: 1, 1", Head("POST /nothing HTTP/1.1", "Content-Length: 1, 1\r\n") + "x",
       400, true},
      {"the same Content-Length twice",
       Head("POST /nothing HTTP/1.1", "Content-Length: 1\r\nContent-Length: 1\r\n") + "x", 400,
       true},
      {"conflicting Content-Length",
       Head("POST /nothing HTTP/1.1", "Content-Length: 1\r\nContent-Length: 2\r\n") + "xy", 400,
       true},
      {"Host twice", Head(health, "Host: other\r\n"), 400, true},
      {"a body on the ingest GET",
       Head("GET " + Report("WithBody") + " HTTP/1.1", "Content-Length: 5\r\n") + "hello" +
           smuggled,
       400, true, "Connection: close"},
      {"a chunked body on the ingest GET",
       Head("GET " + Report("WithBody") + " HTTP/1.1", "Transfer-Encoding: chunked\r\n") +
           "5\r\nhello\r\n0\r\n\r\n" + smuggled,
       400, true, "Connection: close"},

      {"HTTP/0.9", "GET /health\r\n", 400, true},
      {"an HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 505, true},
      {"HTTP/1.2", Head("GET /health HTTP/1.2"), 505, true},
      {"an absolute-form target on the ingest URL",
       Head("GET http://127.0.0.1" + Report("Absolute") + " HTTP/1.1") + Head(health), 200, false},
      {"an absolute-form target, upper-case scheme",
       Head("GET HTTP://example.org/health HTTP/1.1") + Head(health), 200, false},
      {"an absolute-form target without an authority", Head("GET http:///health HTTP/1.1"), 400,
       true},
      {"an authority-form target", Head("CONNECT 127.0.0.1:443 HTTP/1.1"), 400, true},
      {"OPTIONS *", Head("OPTIONS * HTTP/1.1") + Head(health), 200, false, nullptr},
      {"GET *", Head("GET * HTTP/1.1"), 400, true},
      {"a target without a slash", Head("GET health HTTP/1.1"), 400, true},
      {"half a head, then the end of stream", "GET /health HTTP/1.1\r\nHost: x", 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawConnection connection("127.0.0.1", port_, std::chrono::seconds(10));
    ASSERT_TRUE(connection.Connected());
    // The server may stop reading (and close) before a long row is sent whole; what it answered
    // is read all the same.
    connection.Send(row.bytes);
    std::optional<RawResponse> reply;
    if (row.status == 0) {
      // The client stops sending: the server closes without a reply.
      connection.ShutdownSend();
      EXPECT_EQ(connection.ReadUntilClose(), "") << "a reply to a head that never ended";
      EXPECT_TRUE(connection.PeerClosed());
    } else {
      reply = connection.ReadResponse();
      ASSERT_TRUE(reply) << "no reply";
      EXPECT_EQ(reply->status, row.status) << reply->raw.substr(0, 300);
      if (row.headerLine != nullptr) {
        EXPECT_TRUE(reply->HasHeaderLine(row.headerLine)) << reply->head;
      }
      if (row.closes) {
        EXPECT_EQ(connection.ReadUntilClose(), "") << "more than one reply";
        EXPECT_TRUE(connection.PeerClosed()) << "the connection was kept open";
      } else {
        // The request after it on the same connection is answered too.
        auto next = connection.ReadResponse();
        ASSERT_TRUE(next) << "the connection did not go on";
        EXPECT_EQ(next->status, 200) << next->raw;
      }
    }
    EXPECT_EQ(HealthStatus(port_), 200) << "after the row the server no longer answers";
  }
  EXPECT_EQ(Stored("Smuggled"), 0) << "a request after a refused head was taken";
  EXPECT_EQ(Stored("Carrier"), 0);
  EXPECT_EQ(Stored("Long"), 0);
  EXPECT_EQ(Stored("WithBody"), 0);
  EXPECT_EQ(Stored("Absolute"), 1) << "the absolute-form report was not stored";
}

TEST_F(HostileRequestsProcessTest, BytesTrickledOneASecondAreClosedAtTheHeadTimeout) {
  // Each read waits a second at most: that is the pace of the bytes.
  RawConnection trickle("127.0.0.1", port_, std::chrono::seconds(1));
  ASSERT_TRUE(trickle.Connected());
  const std::string head = Head("GET /health HTTP/1.1");
  const auto started = std::chrono::steady_clock::now();
  std::string received;
  // Bounded: at most 6 bytes, one a second, against a head timeout of 2 s.
  for (std::size_t i = 0; i < 6 && !trickle.PeerClosed(); ++i) {
    if (!trickle.Send(head.substr(i, 1))) break;
    // Meanwhile everyone else is answered.
    EXPECT_EQ(HealthStatus(port_), 200) << "byte " << i;
    received += trickle.ReadUntilClose();
  }
  EXPECT_TRUE(trickle.PeerClosed()) << "a client trickling its head kept its connection";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
  EXPECT_EQ(received, "") << "a reply to a head that never came whole";
  EXPECT_EQ(HealthStatus(port_), 200);
}

TEST_F(HostileRequestsProcessTest, APipelinedBurstOf500IsAnsweredInOrderOneReplyEach) {
  // Five kinds of request in turn; the refused reports name their own key, so that the order of
  // the replies can be checked one by one.
  std::string burst;
  struct Expected {
    int status;
    std::string bodyPart;
    bool head;
  };
  std::vector<Expected> expected;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0:
        burst += Head("GET /health HTTP/1.1");
        expected.push_back({200, "healthy", false});
        break;
      case 1:
        burst += Head("HEAD /health HTTP/1.1");
        expected.push_back({200, "", true});
        break;
      case 2:
        burst += Head("GET " + Report("Burst" + n) + " HTTP/1.1");
        expected.push_back({200, "OK\r\n", false});
        break;
      case 3:
        burst +=
            Head("GET " + std::string(kIngest) + "?prj=a&reason=b&os=c&key" + n + "=1 HTTP/1.1");
        expected.push_back({400, "\"key" + n + "\"", false});
        break;
      case 4:
        burst += Head("GET /nothing/" + n + " HTTP/1.1");
        expected.push_back({404, "", false});
        break;
    }
  }
  RawConnection connection("127.0.0.1", port_, std::chrono::seconds(20));
  ASSERT_TRUE(connection.Send(burst));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    auto reply = connection.ReadResponse(expected[i].head);
    ASSERT_TRUE(reply) << "no reply";
    EXPECT_EQ(reply->status, expected[i].status) << reply->raw;
    EXPECT_NE(reply->body.find(expected[i].bodyPart), std::string::npos) << reply->body;
  }
  // Nothing more: the connection idles until the client closes it.
  connection.Close();
  EXPECT_EQ(QueryNumber(database_, "SELECT count(*) FROM reports WHERE product LIKE 'Burst%'"),
            100);
  EXPECT_EQ(HealthStatus(port_), 200);
}

}  // namespace
}  // namespace stats
