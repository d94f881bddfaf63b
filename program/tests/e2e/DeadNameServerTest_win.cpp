// The program where the name service is dead: run by with-dead-name-server, inside a private
// mount namespace whose resolv.conf names 127.0.0.77 and whose hosts file knows HostsFileName.
// This program itself is the dead name server: it holds UDP port 53 on 127.0.0.77, reads every
// query and answers none, so a lookup that reaches it waits for the resolver's whole timeout.
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess_win.h"
#include "KOLSocket.h"
#include "ProgramUnderTest_win.h"
#include "ScriptedServer_win.h"

namespace {

const std::string Mailbox = E2E_MAILBOX;
constexpr unsigned short ServerPort = E2E_SERVER_PORT;
const std::string HostsFileName = E2E_HOSTS_FILE_NAME;
const std::string NowhereName = E2E_NOWHERE_NAME;
const char HostsFileProgram[] = "Uninstall_e2e_hostsfile.exe";
const char NowhereProgram[] = "Uninstall_e2e_nowhere.exe";
// Longer than the resolver's own timeout for a name at a server that never answers (5 s, tried
// twice): a lookup that was still pending has given up by then.
constexpr unsigned ResolverGiveUpMs = 12000;

// UDP port 53 on 127.0.0.77, read and never answered, on a thread of its own until destroyed.
class DeadNameServer {
 public:
  DeadNameServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = inet_addr("127.0.0.77");
    if (socket_ != INVALID_SOCKET &&
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      listening_ = true;
      thread_ = std::thread([this] { Swallow(); });
    } else {
      problem_ = "cannot bind UDP 127.0.0.77:53 (error " + std::to_string(WSAGetLastError()) + ")";
    }
  }
  ~DeadNameServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    WSACleanup();
  }
  DeadNameServer(const DeadNameServer&) = delete;
  DeadNameServer& operator=(const DeadNameServer&) = delete;

  bool Listening() const { return listening_; }
  const std::string& Problem() const { return problem_; }
  int QueriesSwallowed() const { return queries_; }

 private:
  void Swallow() {
    while (!stopping_) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(socket_, &set);
      timeval timeout = {0, 100000};
      if (select(0, &set, nullptr, nullptr, &timeout) <= 0) continue;
      char query[1500];
      if (recv(socket_, query, sizeof query, 0) > 0) ++queries_;
    }
  }

  SOCKET socket_ = INVALID_SOCKET;
  bool listening_ = false;
  std::string problem_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> queries_{0};
  std::thread thread_;
};

const std::string OkReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nOK\r\n";

class DeadNameService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nameServer_.Listening()) << nameServer_.Problem();
    mail_ = std::make_unique<MailRecording>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(mail_->Applied()) << "could not register the mail recorder";
  }
  void TearDown() override { mail_.reset(); }

  std::vector<std::string> Mails(std::size_t expected = 0) const { return mail_->Mails(expected); }

  DeadNameServer nameServer_;
  std::unique_ptr<MailRecording> mail_;
};

TEST_F(DeadNameService, AHostsFileNameIsConfirmedBeforeTheWaitCouldRunOut) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(ServerPort, {ReplyScript{{{0, OkReply}}, false}})) << server.Problem();
  ProgramUnderTest run(HostsFileProgram, "E2E_Probe", mail_->RecordPath());
  ASSERT_TRUE(run.WaitForDialog(StartBoundMs)) << "the dialog did not come up";
  const DWORD closeTick = GetTickCount();
  run.Close(CloseWay::Button);
  ASSERT_TRUE(run.WaitForExit(ResolverGiveUpMs + ReplyTimeoutMs)) << run.WhatOutlasted();
  const DWORD closeToExit = run.ExitTick() - closeTick;
  EXPECT_EQ(run.ExitCode(), 0u);
  server.Stop();
  ASSERT_EQ(server.ConnectionCount(), 1u) << "no request reached the server";
  EXPECT_NE(server.Received(0).find("\r\nHost: " + HostsFileName + "\r\n"), std::string::npos)
      << server.Received(0);
  EXPECT_TRUE(Mails(0).empty()) << "the report was not confirmed";
  // Confirmed means the wait ended on the reply; a lookup that had waited for the dead name
  // server would have used up the whole bound first.
  EXPECT_LT(closeToExit, ReplyTimeoutMs) << "the close took " << closeToExit << " ms";
  std::printf("hosts-file name: close -> exit %lu ms\n", static_cast<unsigned long>(closeToExit));
}

TEST_F(DeadNameService, ANameNowhereEndsInTheMailWithinTheBoundWhileTheDialogAnswers) {
  ProgramUnderTest run(NowhereProgram, "E2E_Probe", mail_->RecordPath());
  ASSERT_TRUE(run.WaitForDialog(StartBoundMs)) << "the dialog did not come up";
  const HWND form = run.Form();
  const DWORD closeTick = GetTickCount();
  // By the close box, so that the dialog stays visible (and could freeze visibly) during the wait.
  run.Close(CloseWay::CloseBox);
  // The dialog's thread must keep taking messages: each probe is answered within a second while
  // the process runs.
  int probes = 0, unanswered = 0;
  while (run.Running() && GetTickCount() - closeTick < ResolverGiveUpMs + ReplyTimeoutMs) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutA(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) == 0 &&
        IsWindow(form)) {
      ++unanswered;
    }
    ++probes;
    Sleep(50);
  }
  ASSERT_TRUE(run.WaitForExit(ResolverGiveUpMs)) << run.WhatOutlasted();
  const DWORD closeToExit = run.ExitTick() - closeTick;
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_GT(nameServer_.QueriesSwallowed(), 0) << "the lookup never reached the dead name server";
  EXPECT_GT(probes, 1);
  EXPECT_EQ(unanswered, 0) << "of " << probes << " messages sent to the dialog during the wait";
  const std::vector<std::string> mails = Mails(1);
  ASSERT_EQ(mails.size(), 1u) << "expected the mail fallback";
  EXPECT_EQ(mails[0], "mailto:" + Mailbox + "?subject=uninstall+E2E+Probe&body=Other:%20");
  EXPECT_LT(closeToExit, ReplyTimeoutMs + ExitMarginMs)
      << "the close took " << closeToExit << " ms";
  std::printf("name nowhere: close -> exit %lu ms, %d of %d probes answered\n",
              static_cast<unsigned long>(closeToExit), probes - unanswered, probes);
}

// Records every notification of the sockets it is attached to.
struct Notifications {
  std::vector<SocketMessage> messages;
  static void Record(void* object, const SocketMessage& message) {
    static_cast<Notifications*>(object)->messages.push_back(message);
  }
  void Attach(AsyncSocket& socket) {
    SocketEvent event;
    event.Function = &Record;
    event.Object = this;
    for (SocketEvent* handler :
         {&socket.OnError, &socket.OnLookup, &socket.OnAccept, &socket.OnClose, &socket.OnConnect,
          &socket.OnRead, &socket.OnWrite, &socket.OnOOB}) {
      *handler = event;
    }
  }
};

void PumpFor(DWORD spanMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < spanMs) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

TEST_F(DeadNameService, ALookupPendingAtDestructionLeavesNoMessageToAFreedSocket) {
  Notifications seen;
  std::unique_ptr<AsyncSocket> pending(NewAsyncSocket());
  seen.Attach(*pending);
  pending->SetPort(ServerPort);
  const DWORD before = GetTickCount();
  pending->SetAddress(NowhereName);
  pending->Connect();
  const DWORD setAddressAndConnectMs = GetTickCount() - before;
  PumpFor(500);
  ASSERT_GT(nameServer_.QueriesSwallowed(), 0) << "the lookup did not reach the dead name server";
  ASSERT_TRUE(seen.messages.empty()) << "the lookup was answered, though nothing answers";
  EXPECT_LT(setAddressAndConnectMs, ReplyTimeoutMs)
      << "SetAddress or Connect waited for the lookup";
  pending.reset();
  // A socket made at once takes over the freed socket's thunk (and likely its memory); whatever
  // the platform still does with the cancelled lookup must reach neither.
  std::unique_ptr<AsyncSocket> successor(NewAsyncSocket());
  seen.Attach(*successor);
  PumpFor(ResolverGiveUpMs);
  EXPECT_TRUE(seen.messages.empty()) << seen.messages.size() << " notifications, the first "
                                     << (seen.messages.empty() ? 0 : seen.messages[0].Code);
}

}  // namespace
