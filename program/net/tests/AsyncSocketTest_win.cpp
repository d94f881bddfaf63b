#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KOLSocket.h"
#include "SocketNotifications_win.h"
#include "SocketTestSupport_win.h"
#include "WindowTestSupport_win.h"
#include "MethodThunks_win.h"

namespace {

using SocketPointer = std::unique_ptr<AsyncSocket>;

// A socket with every handler recording, connected to a loopback listener, and the listener's
// end of the connection.
class ConnectedSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    socket.reset(NewAsyncSocket());
    log->Attach(*socket);
    socket->SetPort(listener.Port());
    socket->SetAddress("127.0.0.1");
    socket->Connect();
    ASSERT_TRUE(PumpUntil([&] { return log->Count(WM_SOCKETCONNECT) == 1; }))
        << "no connect notification within 5 s";
    peer = listener.Accept();
    ASSERT_NE(peer, INVALID_SOCKET) << "the listener saw no connection";
  }

  // Sends bytes from the peer and dispatches until the socket has queued buffered bytes.
  void Deliver(const std::string& bytes, std::int32_t buffered) {
    ASSERT_TRUE(SendAll(peer, bytes));
    ASSERT_TRUE(PumpUntil([&] { return socket->BufferedCount() == buffered; }))
        << "queued " << socket->BufferedCount() << " bytes instead of " << buffered;
  }

  LoopbackListener listener;
  std::unique_ptr<NotificationLog> log = std::make_unique<NotificationLog>();
  SocketPointer socket;
  SOCKET peer = INVALID_SOCKET;
};

TEST_F(ConnectedSocket, ConnectsAndQueuesSeveralChunks) {
  EXPECT_EQ(log->Codes(), std::vector<std::uint16_t>{WM_SOCKETCONNECT}) << "no close before it";
  EXPECT_EQ(log->Messages[0].Socket, socket->SocketHandle);
  EXPECT_EQ(log->Messages[0].Sender, socket.get());

  Deliver("first line\n", 11);
  Deliver("second ", 18);
  Deliver("line\nthird", 28);
  EXPECT_EQ(log->Count(WM_SOCKETREAD), 3);
  std::int32_t announced = 0;
  for (std::size_t i = 0; i < log->Messages.size(); ++i) {
    const SocketMessage& message = log->Messages[i];
    if (message.Code != WM_SOCKETREAD) continue;
    announced += message.Value;
    EXPECT_EQ(message.Socket, socket->SocketHandle) << "notification " << i;
    EXPECT_EQ(log->Buffered[i], announced) << "the bytes are queued before OnRead";
  }
  EXPECT_EQ(announced, 28);
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0);

  EXPECT_EQ(socket->ReadLine('\n'), "first line");
  EXPECT_EQ(socket->ReadLine('\n'), "second line");
  EXPECT_EQ(socket->ReadLine('\n'), "") << "no complete line";
  EXPECT_EQ(socket->BufferedCount(), 5);
  char rest[8] = {};
  EXPECT_EQ(socket->ReadBytes(rest, 8), 5);
  EXPECT_EQ(std::string(rest, 5), "third");
}

TEST_F(ConnectedSocket, TakingReceivedBytesAndLines) {
  struct Step {
    const char* arrives;  // bytes the peer sends, delivered as one chunk
    int readBytes;        // then ReadBytes of this count (0: none), or
    bool readLine;        // ReadLine('\n')
    const char* expected;
  } steps[] = {
      {"0123456789", 0, false, ""}, {"abc", 12, false, "0123456789ab"},
      {nullptr, 20, false, "c"},    {nullptr, 20, false, ""},
      {"abc\ndef", 0, true, "abc"}, {nullptr, 0, true, ""},
      {"\nx\n", 0, true, "def"},    {nullptr, 0, true, "x"},
      {"split li", 0, true, ""},    {"ne\r\n", 0, true, "split line\r"},
      {"\n", 0, true, ""},
  };
  std::int32_t expectedBuffered = 0;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.arrives != nullptr) {
      expectedBuffered += static_cast<std::int32_t>(std::string(step.arrives).size());
      Deliver(step.arrives, expectedBuffered);
    }
    std::string taken;
    if (step.readLine) {
      taken = socket->ReadLine('\n');
    } else if (step.readBytes > 0) {
      std::string buffer(static_cast<std::size_t>(step.readBytes), '\0');
      buffer.resize(static_cast<std::size_t>(socket->ReadBytes(buffer.data(), step.readBytes)));
      taken = buffer;
    }
    EXPECT_EQ(taken, step.expected) << "step " << i;
    expectedBuffered = socket->BufferedCount();
  }
  EXPECT_EQ(socket->BufferedCount(), 0);
}

TEST_F(ConnectedSocket, ThePeersCloseComesAfterTheReadsOfItsData) {
  const SocketHandleType handle = socket->SocketHandle;
  ASSERT_TRUE(SendAll(peer, "last words\n"));
  listener.CloseConnection(peer);
  ASSERT_TRUE(PumpUntil([&] { return log->Count(WM_SOCKETCLOSE) == 1; }))
      << "no close notification within 5 s";
  PumpPending();
  const std::vector<std::uint16_t> codes = log->Codes();
  ASSERT_EQ(codes.back(), WM_SOCKETCLOSE);
  EXPECT_EQ(log->Count(WM_SOCKETCLOSE), 1);
  EXPECT_GE(log->Count(WM_SOCKETREAD), 1);
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0);
  EXPECT_EQ(log->Buffered.back(), 11) << "every byte was queued before the close";
  EXPECT_EQ(log->Messages.back().Socket, handle) << "the close names the handle being closed";
  EXPECT_EQ(socket->SocketHandle, InvalidSocketHandle);
  EXPECT_EQ(socket->ReadLine('\n'), "last words") << "the queue outlives the connection";
}

TEST_F(ConnectedSocket, ConnectOnAConnectedSocketClosesTheOldHandleFirst) {
  const SocketHandleType old = socket->SocketHandle;
  log->Messages.clear();
  socket->Connect();
  ASSERT_FALSE(log->Messages.empty());
  EXPECT_EQ(log->Messages[0].Code, WM_SOCKETCLOSE);
  EXPECT_EQ(log->Messages[0].Socket, old);
  EXPECT_EQ(log->Count(WM_SOCKETCLOSE), 1);
  EXPECT_NE(socket->SocketHandle, InvalidSocketHandle);
  ASSERT_TRUE(PumpUntil([&] { return log->Count(WM_SOCKETCONNECT) == 1; }))
      << "the new connection was not reported within 5 s";
  EXPECT_NE(listener.Accept(), INVALID_SOCKET) << "a second connection reached the listener";

  // The first connection has ended: its peer reads the end of the stream.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(peer, &readable);
  timeval timeout{5, 0};
  ASSERT_EQ(select(0, &readable, nullptr, nullptr, &timeout), 1);
  char byte = 0;
  EXPECT_EQ(recv(peer, &byte, 1, 0), 0);
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0);
}

TEST_F(ConnectedSocket, CloseRaisesOneCloseAndEndsTheConnection) {
  const SocketHandleType handle = socket->SocketHandle;
  socket->Close();
  EXPECT_EQ(log->Codes(), (std::vector<std::uint16_t>{WM_SOCKETCONNECT, WM_SOCKETCLOSE}));
  EXPECT_EQ(log->Messages.back().Socket, handle);
  EXPECT_EQ(socket->SocketHandle, InvalidSocketHandle);
  socket->Close();
  EXPECT_EQ(log->Messages.size(), 2u) << "a second Close raises nothing";
  char byte = 0;
  EXPECT_EQ(recv(peer, &byte, 1, 0), 0) << "the peer sees the end of the stream";
}

TEST_F(ConnectedSocket, SendTextReachesThePeer) {
  socket->SendText("GET / HTTP/1.1\r\n");
  socket->SendText("\r\n");
  std::string received;
  char buffer[64];
  while (received.size() < 18) {
    const int n = recv(peer, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, "GET / HTTP/1.1\r\n\r\n");
  std::int32_t count = 3;
  socket->SendBuffer("abc", count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0);
}

// The longest report is about 99 KB; old Windows gives a socket a send buffer of 8 KB. With a
// send buffer that small and a peer that has not read yet, one send cannot take the
// text: the rest must go on the write events, in order, and all of it must arrive.
TEST_F(ConnectedSocket, ALongTextGoesWholeThroughASmallSendBuffer) {
  int sendBuffer = 4096;
  ASSERT_EQ(setsockopt(socket->SocketHandle, SOL_SOCKET, SO_SNDBUF,
                       reinterpret_cast<const char*>(&sendBuffer), sizeof sendBuffer),
            0);
  std::string first = "GET /stat/uninstall.php?reason=";
  for (int i = 0; first.size() < 99 * 1024; ++i) first += "%E9" + std::to_string(i % 10);
  const std::string second = " HTTP/1.1\r\n";
  const std::string third = "\r\n";
  socket->SendText(first);
  const std::int32_t unsentAfterFirst = socket->UnsentCount();
  socket->SendText(second);
  socket->SendText(third);
  EXPECT_GT(unsentAfterFirst, 0) << "one send took the whole text: the test shows nothing";
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0) << "a would-block refusal is no error";

  // The peer reads with a bounded wait per step, the socket's messages dispatched in between.
  const std::string expected = first + second + third;
  std::string received;
  const DWORD start = GetTickCount();
  while (received.size() < expected.size() && GetTickCount() - start < 10000) {
    PumpPending();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(peer, &readable);
    timeval timeout{0, 10000};
    if (select(0, &readable, nullptr, nullptr, &timeout) != 1) continue;
    char buffer[8192];
    const int n = recv(peer, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0) << "the connection ended after " << received.size() << " bytes";
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(received.size(), expected.size()) << "not all bytes arrived within 10 s";
  EXPECT_TRUE(received == expected) << "the bytes arrived changed or out of order";
  EXPECT_EQ(socket->UnsentCount(), 0);
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0);
  EXPECT_EQ(log->Count(WM_SOCKETWRITE), 0) << "the write events were the socket's own";

  // A write event that the platform posted before the connection closed comes after the close.
  socket->Close();
  SendMessageA(socket->Window()->Handle, WM_SOCKETEVENT, 0, FD_WRITE);
  EXPECT_EQ(log->Count(WM_SOCKETWRITE), 0) << "a late write event reached the owner";
  EXPECT_EQ(log->Count(WM_SOCKETERROR), 0);
}

TEST_F(ConnectedSocket, DestroyingAConnectedSocketRaisesItsClose) {
  const SocketHandleType handle = socket->SocketHandle;
  socket.reset();
  ASSERT_EQ(log->Codes(), (std::vector<std::uint16_t>{WM_SOCKETCONNECT, WM_SOCKETCLOSE}));
  EXPECT_EQ(log->Messages.back().Socket, handle);
}

TEST_F(ConnectedSocket, AReadAnnouncingNothingQueuesNothing) {
  log->Messages.clear();
  SendMessageA(socket->Window()->Handle, WM_SOCKETEVENT, socket->SocketHandle, FD_READ);
  ASSERT_EQ(log->Codes(), std::vector<std::uint16_t>{WM_SOCKETREAD});
  EXPECT_EQ(log->Messages[0].Value, 0);
  EXPECT_EQ(socket->BufferedCount(), 0);
}

TEST_F(ConnectedSocket, AReceiveSmallerThanAnnouncedQueuesWhatCame) {
  ASSERT_TRUE(SendAll(peer, std::string(60, 'x')));
  // Waits, without dispatching the socket's own read notification, until the platform holds
  // all 60 bytes.
  const DWORD start = GetTickCount();
  u_long readable = 0;
  while (readable < 60 && GetTickCount() - start < 5000) {
    ioctlsocket(socket->SocketHandle, FIONREAD, &readable);
    if (readable < 60) Sleep(5);
  }
  ASSERT_EQ(readable, 60u) << "the 60 bytes did not arrive within 5 s";
  log->Messages.clear();
  SocketMessage message;
  message.Code = WM_SOCKETREAD;
  message.Value = 100;
  message.Socket = socket->SocketHandle;
  message.Sender = socket.get();
  RaiseNotification(*socket, message);
  ASSERT_EQ(log->Codes(), std::vector<std::uint16_t>{WM_SOCKETREAD});
  EXPECT_EQ(log->Messages[0].Value, 100);
  EXPECT_EQ(socket->BufferedCount(), 60);
}

TEST(AsyncSocket, AFailedReceiveRaisesTheErrorThenTheReadAndQueuesNothing) {
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  SocketMessage message;
  message.Code = WM_SOCKETREAD;
  message.Value = 10;
  message.Sender = socket.get();
  RaiseNotification(*socket, message);
  EXPECT_EQ(log.Codes(), (std::vector<std::uint16_t>{WM_SOCKETERROR, WM_SOCKETREAD}));
  EXPECT_EQ(socket->BufferedCount(), 0);
}

TEST(AsyncSocket, ARefusedConnectionRaisesOneErrorAndNoConnect) {
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  socket->SetPort(UnusedLoopbackPort());
  socket->SetAddress("127.0.0.1");
  socket->Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.Count(WM_SOCKETERROR) > 0; }))
      << "no error notification within 5 s";
  PumpPending();
  EXPECT_EQ(log.Codes(), std::vector<std::uint16_t>{WM_SOCKETERROR});
  EXPECT_EQ(log.Errors(), std::vector<std::int32_t>{10061});
  EXPECT_EQ(ErrorName(log.Errors()[0]), "WSAECONNREFUSED");
  EXPECT_EQ(log.Messages[0].Socket, socket->SocketHandle);
}

TEST(AsyncSocket, CloseWithoutASocketRaisesNothing) {
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  EXPECT_EQ(socket->SocketHandle, InvalidSocketHandle);
  socket->Close();
  socket.reset();
  EXPECT_TRUE(log.Messages.empty());
}

TEST(AsyncSocket, ANewSocketHasNoPeerYet) {
  SocketPointer socket(NewAsyncSocket());
  EXPECT_EQ(socket->RemoteAddress.sin_family, AF_INET);
  EXPECT_EQ(socket->RemoteAddress.sin_port, 0);
  EXPECT_EQ(socket->RemoteAddress.sin_addr, 0u);
  EXPECT_EQ(socket->SocketHandle, InvalidSocketHandle);
  EXPECT_EQ(socket->BufferedCount(), 0);
  ASSERT_NE(socket->Window(), nullptr);
  EXPECT_TRUE(IsWindow(socket->Window()->Handle));
}

TEST(AsyncSocket, SetPortTakesOnlyPortsFrom1To65535) {
  struct Row {
    std::int32_t port;
    std::uint16_t expected;  // host order
  } rows[] = {{0, 4321}, {65536, 4321},  {-1, 4321}, {-65535, 4321}, {1 << 20, 4321},
              {1, 1},    {65535, 65535}, {80, 80},   {8080, 8080}};
  SocketPointer socket(NewAsyncSocket());
  for (const Row& row : rows) {
    socket->SetPort(4321);
    socket->SetPort(row.port);
    EXPECT_EQ(socket->RemoteAddress.sin_port, htons(row.expected)) << "port " << row.port;
  }
}

// A name in no hosts file that the resolver rejects without asking any name server: its first
// label is longer than the 63 bytes a DNS name allows.
const std::string UnresolvableName = std::string(64, 'a') + ".invalid";

std::string DottedAddress(const AsyncSocket& socket) {
  in_addr address;
  address.s_addr = socket.RemoteAddress.sin_addr;
  return inet_ntoa(address);
}

TEST(AsyncSocket, SetAddressTakesDottedAddressesAtOnceAndLooksNamesUpAsynchronously) {
  struct Row {
    const char* name;
    std::string text;
    const char* atOnce;    // the address right after SetAddress returns
    std::uint16_t answer;  // the notification that the lookup's answer raises; 0: none comes
    const char* expected;  // the address after the answer
  } rows[] = {
      {"dotted", "10.0.0.1", "10.0.0.1", 0, "10.0.0.1"},
      {"loopback", "127.0.0.1", "127.0.0.1", 0, "127.0.0.1"},
      // inet_addr gives the same value for it as for a failure, so it is looked up as a name.
      {"all ones, dotted", "255.255.255.255", "255.255.255.255", WM_SOCKETLOOKUP,
       "255.255.255.255"},
      {"a name in the hosts file", "localhost", "255.255.255.255", WM_SOCKETLOOKUP, "127.0.0.1"},
      // Its failure is the failure of the Connect that would use it (see below).
      {"a name nowhere", UnresolvableName, "255.255.255.255", 0, "255.255.255.255"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NotificationLog log;
    SocketPointer socket(NewAsyncSocket());
    log.Attach(*socket);
    socket->SetAddress("1.2.3.4");
    socket->SetAddress(row.text);
    EXPECT_EQ(DottedAddress(*socket), row.atOnce);
    EXPECT_TRUE(log.Messages.empty()) << "SetAddress itself reports nothing";
    if (row.answer != 0) {
      ASSERT_TRUE(PumpUntil([&] { return !log.Messages.empty(); })) << "no answer within 5 s";
      ASSERT_EQ(log.Codes(), std::vector<std::uint16_t>{row.answer});
    } else {
      PumpUntil([] { return false; }, 300);
      EXPECT_TRUE(log.Messages.empty());
    }
    EXPECT_EQ(DottedAddress(*socket), row.expected);
    EXPECT_EQ(log.Count(WM_SOCKETCONNECT), 0) << "nobody asked for a connection";
  }
}

TEST(AsyncSocket, AConnectDuringTheLookupStartsWhenTheNameIsFound) {
  LoopbackListener listener;
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  socket->SetPort(listener.Port());
  socket->SetAddress("localhost");
  socket->Connect();
  EXPECT_EQ(socket->SocketHandle, InvalidSocketHandle) << "no socket before the answer";
  ASSERT_TRUE(PumpUntil([&] { return log.Count(WM_SOCKETCONNECT) == 1; }))
      << "no connect notification within 5 s";
  EXPECT_EQ(log.Codes(), (std::vector<std::uint16_t>{WM_SOCKETLOOKUP, WM_SOCKETCONNECT}));
  EXPECT_NE(listener.Accept(), INVALID_SOCKET) << "the listener saw no connection";
}

// Connects the socket, whose name cannot be resolved, and checks the one error notification.
void ConnectAndExpectTheLookupsError(AsyncSocket& socket, NotificationLog& log) {
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.Count(WM_SOCKETERROR) > 0; }))
      << "no error notification within 5 s";
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(log.Count(WM_SOCKETCONNECT), 0);
  EXPECT_EQ(log.Count(WM_SOCKETLOOKUP), 0);
  EXPECT_EQ(socket.SocketHandle, InvalidSocketHandle) << "no connection was attempted";
  const std::vector<std::int32_t> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_GT(errors[0], WSABASEERR) << "the lookup's own error";
}

TEST(AsyncSocket, ConnectingToAnUnresolvedNameReportsTheFailure) {
  const struct {
    const char* name;
    bool connectAfterTheAnswer;
  } rows[] = {
      {"Connect while the lookup runs", false},
      {"Connect after the failed answer", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NotificationLog log;
    SocketPointer socket(NewAsyncSocket());
    log.Attach(*socket);
    socket->SetPort(80);
    socket->SetAddress(UnresolvableName);
    if (row.connectAfterTheAnswer) {
      PumpUntil([] { return false; }, 300);
      EXPECT_TRUE(log.Messages.empty()) << "the failed answer alone reports nothing";
    }
    ConnectAndExpectTheLookupsError(*socket, log);
  }
}

TEST(AsyncSocket, ASocketDestroyedDuringItsLookupGetsNoAnswer) {
  // The lookup of the first socket is cancelled when it is destroyed; the second socket, made
  // right after it, takes over its thunk and quite likely its memory. Only the second one's own
  // lookup may reach it.
  NotificationLog log;
  SocketPointer first(NewAsyncSocket());
  log.Attach(*first);
  first->SetAddress("localhost");
  first->Connect();
  const HWND firstWindow = first->Window()->Handle;
  first.reset();
  EXPECT_FALSE(IsWindow(firstWindow));
  log.Messages.clear();
  SocketPointer second(NewAsyncSocket());
  log.Attach(*second);
  PumpUntil([] { return false; }, 500);
  EXPECT_TRUE(log.Messages.empty()) << "a notification reached the new socket";
  second->SetAddress("localhost");
  ASSERT_TRUE(PumpUntil([&] { return log.Count(WM_SOCKETLOOKUP) == 1; }));
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(log.Codes(), std::vector<std::uint16_t>{WM_SOCKETLOOKUP});
}

TEST(AsyncSocket, TheFirstSocketStartsWindowsSocketsAndTheLastCleansUp) {
  auto rawSocketWorks = [](int* error) {
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    *error = WSAGetLastError();
    if (probe == INVALID_SOCKET) return false;
    closesocket(probe);
    return true;
  };
  int error = 0;
  ASSERT_FALSE(rawSocketWorks(&error)) << "Windows Sockets is already started in this test";
  ASSERT_EQ(error, WSANOTINITIALISED);

  AsyncSocket* first = NewAsyncSocket();
  EXPECT_TRUE(rawSocketWorks(&error)) << "the first socket started Windows Sockets";
  AsyncSocket* second = NewAsyncSocket();
  delete first;
  EXPECT_TRUE(rawSocketWorks(&error)) << "one socket lives: Windows Sockets stays";
  delete second;
  EXPECT_FALSE(rawSocketWorks(&error)) << "the last socket cleaned up";
  EXPECT_EQ(error, WSANOTINITIALISED);

  delete NewAsyncSocket();
  EXPECT_FALSE(rawSocketWorks(&error)) << "start and clean-up pair up again";
}

TEST(AsyncSocket, SocketEventsOnTheWindowBecomeNotifications) {
  struct Row {
    UINT msg;
    LPARAM lParam;
    std::vector<std::uint16_t> codes;
    std::int32_t error;  // expected value of an error notification
  } rows[] = {
      {WM_SOCKETEVENT, FD_WRITE, {WM_SOCKETWRITE}, 0},
      {WM_SOCKETEVENT, FD_OOB, {WM_SOCKETOOB}, 0},
      {WM_SOCKETEVENT, FD_ACCEPT, {WM_SOCKETACCEPT}, 0},
      {WM_SOCKETEVENT, FD_CONNECT, {WM_SOCKETCONNECT}, 0},
      {WM_SOCKETEVENT, MAKELONG(FD_CONNECT, 10061), {WM_SOCKETERROR}, 10061},
      {WM_SOCKETEVENT, MAKELONG(FD_READ, 10054), {WM_SOCKETERROR}, 10054},
      {WM_SOCKETEVENT, MAKELONG(FD_WRITE, 10000), {WM_SOCKETWRITE}, 0},
      {WM_SOCKETEVENT, FD_CLOSE, {}, 0},
      {WM_SOCKETEVENT, 64, {}, 0},
      {WM_SOCKETEVENT, FD_READ, {WM_SOCKETERROR, WM_SOCKETREAD}, -1},
      {WM_SOCKETLOOKUP, 0, {WM_SOCKETLOOKUP}, 0},
      {0x7401, 0, {}, 0},
      {0x7408, 0, {}, 0},
  };
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  HWND window = socket->Window()->Handle;
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    log.Messages.clear();
    EXPECT_EQ(SendMessageA(window, row.msg, 0, row.lParam), 0) << "row " << r;
    EXPECT_EQ(log.Codes(), row.codes) << "row " << r;
    for (const SocketMessage& message : log.Messages) {
      EXPECT_EQ(message.Socket, InvalidSocketHandle) << "row " << r;
      EXPECT_EQ(message.Sender, socket.get()) << "row " << r;
      if (message.Code == WM_SOCKETERROR && row.error > 0) {
        EXPECT_EQ(message.Value, row.error) << "row " << r;
      }
      if (message.Code == WM_SOCKETREAD) {
        EXPECT_EQ(message.Value, 0) << "row " << r;
      }
    }
  }
}

TEST(AsyncSocket, OtherMessagesAreAnsweredByDefWindowProc) {
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  HWND window = socket->Window()->Handle;
  EXPECT_TRUE(SetWindowTextA(window, "hello"));
  EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 5);
  char text[16] = {};
  EXPECT_EQ(SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "hello");
  EXPECT_TRUE(log.Messages.empty());
}

TEST(AsyncSocket, PumpSocketMessagesDispatchesOnlyTheSocketsRange) {
  NotificationLog log;
  SocketPointer socket(NewAsyncSocket());
  log.Attach(*socket);
  HWND window = socket->Window()->Handle;
  PostMessageA(window, WM_SOCKETLOOKUP, 0, 0);
  PostMessageA(window, WM_USER, 0, 0);
  PostMessageA(window, WM_SOCKETEVENT, 0, FD_WRITE);
  socket->PumpSocketMessages();
  EXPECT_EQ(log.Codes(), (std::vector<std::uint16_t>{WM_SOCKETLOOKUP, WM_SOCKETWRITE}));
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, window, WM_USER, WM_USER, PM_REMOVE))
      << "a message outside the range stays queued";
}

}  // namespace
