// The client against a real peer: a loopback server thread with blocking sockets that records
// every byte it receives and plays a scripted reply in pieces. The test thread drives the client
// by dispatching its messages, always with a bounded deadline.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Base64.h"
#include "HttpClient.h"
#include "LoopbackServer_win.h"
#include "MessageBoxCatcher_win.h"

namespace {

const DWORD kDeadlineMs = 5000;

// Dispatches the thread's messages until done() holds or the deadline has passed; tells which.
template <typename Done>
bool PumpUntil(Done done, DWORD deadlineMs = kDeadlineMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    if (done()) return true;
    if (GetTickCount() - start >= deadlineMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Dispatches messages for a while, for the checks that something does NOT happen.
void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

std::string Describe(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "[" + line + "]";
  return out;
}

// The owner's side: counts OnDone and keeps what the client held at each call.
struct DoneRecorder {
  int count = 0;
  std::vector<std::string> headerLinesAtCall;
  std::vector<HttpClient*> senders;

  static void Handle(void* object, HttpClient* sender) {
    DoneRecorder& self = *static_cast<DoneRecorder*>(object);
    ++self.count;
    self.senders.push_back(sender);
    self.headerLinesAtCall.push_back(Describe(sender->HeaderLines));
  }
};

std::unique_ptr<HttpClient> StartClient(const std::string& url, DoneRecorder& done) {
  std::unique_ptr<HttpClient> client(NewHttpClient());
  client->Url = url;
  client->OnDone.Function = DoneRecorder::Handle;
  client->OnDone.Object = &done;
  client->Get();
  return client;
}

std::string LoopbackUrl(const LoopbackServer& server, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(Describe(boxes_.Boxes()), "") << "message boxes were shown";
  }

  WinsockSession winsock_;
  MessageBoxCatcher boxes_;
};

struct RequestCase {
  const char* name;
  std::string urlBeforePort;  // the URL up to the ":" of the port
  std::string urlAfterPort;
  std::string path;
  std::string request;
};

TEST_F(HttpClientTest, SendsTheRequestBytesExactly) {
  const std::string longUser(200, 'u');
  const std::string reportPath =
      "/stat/uninstall.php?prj=X&reason=Other%3a+mail+me+at+ann@example.org&os=Windows+XP";
  const RequestCase cases[] = {
      {"path and query", "http://127.0.0.1", "/a/b?c=d", "/a/b?c=d",
       "GET /a/b?c=d HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n"},
      {"no path, scheme in capitals", "HTTP://127.0.0.1", "", "/",
       "GET / HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n"},
      {"no scheme", "127.0.0.1", "/x", "/x",
       "GET /x HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n"},
      {"user and password", "http://ann:secret@127.0.0.1", "/x", "/x",
       "GET /x HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n"
       "Authorization: Basic YW5uOnNlY3JldA==\r\n\r\n"},
      {"user without password", "hTTp://ann@127.0.0.1", "/x", "/x",
       "GET /x HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n"
       "Authorization: Basic YW5uOg==\r\n\r\n"},
      {"a user part longer than 189 bytes", "http://" + longUser + ":p@127.0.0.1", "/", "/",
       "GET / HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n"
       "Authorization: Basic " +
           Base64Encode(longUser + ":p") + "\r\n\r\n"},
      {"a report whose reason holds an \"@\"", "http://127.0.0.1", reportPath, reportPath,
       "GET " + reportPath + " HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(
        {AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\n\r\nOK\r\n"), CloseConnection()});
    DoneRecorder done;
    const std::string url = c.urlBeforePort + ":" + std::to_string(server.Port()) + c.urlAfterPort;
    std::unique_ptr<HttpClient> client = StartClient(url, done);
    EXPECT_EQ(client->Host, "127.0.0.1");
    EXPECT_EQ(client->Port, server.Port());
    EXPECT_EQ(client->Path, c.path);
    ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); }))
        << "the server did not close; it received: " << server.Received();
    ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs));
    EXPECT_EQ(server.Error(), "");
    EXPECT_EQ(server.Received(), c.request);
    EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][][OK]");
  }
}

// The longest report: a typed reason at the edit box's limit, percent-encoded, about 99 KB of
// request line. With the send buffer of an old Windows (8 KB; 4 KB here) and a server that
// begins to read only after a pause, the request cannot go in one send; all of it must arrive.
TEST_F(HttpClientTest, ALongRequestArrivesWholeThroughASmallSendBuffer) {
  std::string path = "/stat/uninstall.php?prj=Velmora+Studio&reason=Other%3a+";
  while (path.size() < 99 * 1024) path += "%E9t%E9+";
  path += "&os=Windows+95";
  LoopbackServer server({PauseMs(300), AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\n\r\nOK\r\n"),
                         CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, path), done);
  // Get has opened the socket (a dotted address needs no lookup); the connection is not up yet.
  ASSERT_NE(client->Socket->SocketHandle, InvalidSocketHandle);
  int sendBuffer = 4096;
  ASSERT_EQ(setsockopt(client->Socket->SocketHandle, SOL_SOCKET, SO_SNDBUF,
                       reinterpret_cast<const char*>(&sendBuffer), sizeof sendBuffer),
            0);
  std::int32_t mostUnsent = 0;
  ASSERT_TRUE(PumpUntil([&] {
    if (client->Socket->UnsentCount() > mostUnsent) mostUnsent = client->Socket->UnsentCount();
    return client->ServerClosed();
  })) << "the server did not close; it received "
      << server.Received().size() << " bytes";
  ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs));
  EXPECT_EQ(server.Error(), "");
  EXPECT_GT(mostUnsent, 0) << "one send took the whole request: the test shows nothing";
  const std::string expected =
      "GET " + path + " HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n";
  EXPECT_EQ(server.Received().size(), expected.size());
  EXPECT_TRUE(server.Received() == expected) << "the request arrived changed";
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][][OK]");
}

TEST_F(HttpClientTest, OneBatchReplyGivesFourLinesAndOneDone) {
  LoopbackServer server({AwaitRequest(),
                         SendBytes("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nOK\r\n"),
                         AwaitSignal(), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, "/"), done);
  // Lists from before the connection are emptied once it stands.
  client->HeaderLines = {"stale"};
  client->BodyLines = {"<stale>"};

  ASSERT_TRUE(PumpUntil([&] { return done.count >= 1; })) << "no OnDone for the reply";
  EXPECT_EQ(done.count, 1);
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][Content-Length: 4][][OK]");
  EXPECT_EQ(Describe(client->BodyLines), "");
  EXPECT_EQ(client->StatusCode, 200);
  EXPECT_FALSE(client->InBody);
  EXPECT_FALSE(client->Stopped);
  EXPECT_FALSE(client->ServerClosed());
  EXPECT_EQ(done.senders[0], client.get());

  // The close raises the one more OnDone, so the batch itself raised exactly one.
  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); })) << "the close did not arrive";
  EXPECT_EQ(done.count, 2);
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][Content-Length: 4][][OK]");
  ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs));
  EXPECT_EQ(server.Error(), "");
}

TEST_F(HttpClientTest, StatusLineSplitOverTwoBatchesIsTakenWholeAtTheSecond) {
  LoopbackServer server({AwaitRequest(), SendBytes("HTTP/1.1 2"), AwaitSignal(),
                         SendBytes("00 OK\r\n"), AwaitSignal(), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, "/"), done);

  ASSERT_TRUE(PumpUntil([&] { return done.count >= 1; })) << "no OnDone for the first piece";
  EXPECT_EQ(Describe(client->HeaderLines), "");
  EXPECT_EQ(client->StatusCode, 0);
  EXPECT_EQ(client->Socket->BufferedCount(), 10);

  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return done.count >= 2; })) << "no OnDone for the second piece";
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK]");
  EXPECT_EQ(client->StatusCode, 200);
  EXPECT_EQ(client->Socket->BufferedCount(), 0);

  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); }));
  EXPECT_EQ(done.count, 3);
}

TEST_F(HttpClientTest, ConnectionCloseStopsTheTakingWhileLaterBatchesStillRaiseDone) {
  LoopbackServer server({AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\nConnection: close\r\n"),
                         AwaitSignal(), SendBytes("\r\nOK\r\n"), AwaitSignal(), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, "/"), done);

  ASSERT_TRUE(PumpUntil([&] { return done.count >= 1; }));
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][Connection: close]");
  EXPECT_TRUE(client->Stopped);

  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return done.count >= 2; }))
      << "a batch after the stop raised no OnDone";
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][Connection: close]");
  EXPECT_EQ(client->Socket->BufferedCount(), 6) << "the later bytes stay buffered";

  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); }));
  EXPECT_EQ(done.count, 3);
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][Connection: close]");
  EXPECT_EQ(client->StatusCode, 200);
}

TEST_F(HttpClientTest, AReplyBeyondTheLimitStopsTheTakingOfLines) {
  // Plain lines, far more of them than the limit, sent as fast as the connection takes them,
  // after a first batch that is well within it.
  std::string flood;
  while (flood.size() < 4u * MaxReplyBytes) flood += "a plain line of an endless page\r\n";
  LoopbackServer server({AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\n\r\n"), AwaitSignal(),
                         SendBytes(flood), AwaitSignal(), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, "/"), done);
  ASSERT_TRUE(PumpUntil([&] { return client->HeaderLines.size() == 2; }))
      << "the first batch was not taken";
  EXPECT_FALSE(client->Stopped);
  const int doneBeforeTheFlood = done.count;
  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->Stopped; })) << "the client never stopped";
  const std::size_t taken = client->HeaderLines.size();
  std::size_t takenBytes = 0;
  for (const std::string& line : client->HeaderLines) takenBytes += line.size() + 2;
  EXPECT_LE(takenBytes, static_cast<std::size_t>(MaxReplyBytes));
  EXPECT_GT(done.count, doneBeforeTheFlood) << "the stop is told to the owner like any batch";
  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); })) << "the close did not arrive";
  EXPECT_EQ(client->HeaderLines.size(), taken) << "no line was taken after the stop";
  ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs));
  EXPECT_EQ(server.Error(), "");
}

TEST_F(HttpClientTest, CloseWithoutDataRaisesDoneWithEmptyLists) {
  LoopbackServer server({AwaitRequest(), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client(NewHttpClient());
  client->Url = LoopbackUrl(server, "/");
  client->OnDone.Function = DoneRecorder::Handle;
  client->OnDone.Object = &done;
  client->StatusCode = 500;  // Get does not reset it, and nothing arrives to change it
  client->Get();

  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); })) << "the close did not arrive";
  EXPECT_EQ(done.count, 1);
  EXPECT_EQ(Describe(client->HeaderLines), "");
  EXPECT_EQ(Describe(client->BodyLines), "");
  EXPECT_EQ(client->StatusCode, 500);
  ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs));
  EXPECT_EQ(server.Error(), "");
}

// Sees the socket's error notifications on their way to the client's own handler.
struct ErrorTap {
  SocketEvent clientHandler;
  std::vector<int> errors;

  static void Handle(void* object, const SocketMessage& message) {
    ErrorTap& self = *static_cast<ErrorTap*>(object);
    self.errors.push_back(message.Value);
    self.clientHandler.Function(self.clientHandler.Object, message);
  }
};

TEST_F(HttpClientTest, RefusedConnectionSendsNothingAndNeverRaisesDone) {
  DoneRecorder done;
  std::unique_ptr<HttpClient> client(NewHttpClient());
  client->Url = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/";
  client->OnDone.Function = DoneRecorder::Handle;
  client->OnDone.Object = &done;
  client->HeaderLines = {"kept"};
  client->Get();
  ErrorTap tap;
  tap.clientHandler = client->Socket->OnError;
  client->Socket->OnError.Function = ErrorTap::Handle;
  client->Socket->OnError.Object = &tap;

  ASSERT_TRUE(PumpUntil([&] { return !tap.errors.empty(); })) << "the refusal did not arrive";
  EXPECT_EQ(tap.errors[0], 10061) << "WSAECONNREFUSED";
  PumpFor(300);
  EXPECT_EQ(done.count, 0);
  EXPECT_EQ(Describe(client->HeaderLines), "[kept]") << "no request was sent, no list emptied";
}

TEST_F(HttpClientTest, StopKeepsTheConnectionAndStillRaisesDone) {
  LoopbackServer server({AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\n"), AwaitSignal(),
                         SendBytes("X: y\r\n\r\nOK\r\n"), AwaitSignal(), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, "/"), done);

  ASSERT_TRUE(PumpUntil([&] { return done.count >= 1; }));
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK]");
  client->Stop();
  EXPECT_TRUE(client->Stopped);

  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return done.count >= 2; })) << "no OnDone after Stop";
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK]");
  EXPECT_EQ(client->Socket->BufferedCount(), 12);
  EXPECT_FALSE(client->ServerClosed());

  server.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); }));
  EXPECT_EQ(done.count, 3);
  ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs));
  EXPECT_EQ(server.Error(), "");
}

TEST_F(HttpClientTest, DestroyingAnOpenClientRaisesNothingAndLaterPacketsReachNothing) {
  LoopbackServer server({AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\n"), AwaitSignal(),
                         SendBytes("late\r\n"), AwaitPeerClose()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(server, "/"), done);
  ASSERT_TRUE(PumpUntil([&] { return done.count >= 1; }));

  client.reset();
  EXPECT_EQ(done.count, 1) << "the destruction raised OnDone";

  server.Signal();
  ASSERT_TRUE(server.WaitUntilDone(kDeadlineMs)) << "the server did not see the client close";
  EXPECT_TRUE(server.PeerClosed());
  EXPECT_EQ(server.Error(), "");
  PumpFor(300);
  EXPECT_EQ(done.count, 1) << "a packet after the destruction reached the owner";
}

TEST_F(HttpClientTest, ASecondGetLeavesTheEarlierConnectionBehind) {
  LoopbackServer first(
      {AwaitRequest(), AwaitSignal(), SendBytes("HTTP/1.1 500 Old\r\n"), AwaitPeerClose()});
  LoopbackServer second(
      {AwaitRequest(), SendBytes("HTTP/1.1 200 OK\r\n\r\nOK\r\n"), CloseConnection()});
  DoneRecorder done;
  std::unique_ptr<HttpClient> client = StartClient(LoopbackUrl(first, "/one"), done);
  ASSERT_TRUE(PumpUntil([&] { return first.Received().find("\r\n\r\n") != std::string::npos; }))
      << "the first request did not arrive";

  client->Url = LoopbackUrl(second, "/two");
  client->Get();
  first.Signal();
  ASSERT_TRUE(PumpUntil([&] { return client->ServerClosed(); }));
  ASSERT_TRUE(first.WaitUntilDone(kDeadlineMs)) << "the first connection was not closed";
  PumpFor(300);
  EXPECT_EQ(Describe(client->HeaderLines), "[HTTP/1.1 200 OK][][OK]");
  EXPECT_EQ(client->StatusCode, 200);
  EXPECT_EQ(done.count, 2);
  EXPECT_EQ(first.Error(), "");
  EXPECT_EQ(second.Error(), "");
}

}  // namespace

namespace {

// The control for the box checks above: the catcher does see the socket layer's boxes. A
// connected socket whose close handler is unassigned shows one when it is destroyed, which is
// what the client's destruction must avoid.
TEST(MessageBoxCatcher, SeesTheBoxOfAnUnhandledClose) {
  WinsockSession winsock;
  MessageBoxCatcher boxes;
  LoopbackServer server({AwaitPeerClose()});
  AsyncSocket* socket = NewAsyncSocket();
  bool connected = false;
  socket->SetPort(server.Port());
  socket->SetAddress("127.0.0.1");
  socket->OnConnect.Function = [](void* object, const SocketMessage&) {
    *static_cast<bool*>(object) = true;
  };
  socket->OnConnect.Object = &connected;
  socket->Connect();
  ASSERT_TRUE(PumpUntil([&] { return connected; })) << "no connection";
  const std::string handle = std::to_string(static_cast<std::intptr_t>(socket->SocketHandle));
  delete socket;
  EXPECT_EQ(Describe(boxes.Boxes()), "[Message_Close: WM_SOCKETCLOSE on socket " + handle + "]");
  EXPECT_TRUE(server.WaitUntilDone(kDeadlineMs));
}

}  // namespace
