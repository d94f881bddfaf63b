// The whole program under Wine: Uninstall.exe built for a test statistics host on loopback,
// closed as a user closes it, against a server that records every byte and replies by script.
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "ProgramUnderTest_win.h"
#include "ScriptedServer_win.h"

namespace {

const std::string Mailbox = E2E_MAILBOX;
constexpr unsigned short ServerPort = E2E_SERVER_PORT;
const char ServerProgram[] = "Uninstall_e2e_server.exe";
const char UnresolvableProgram[] = "Uninstall_e2e_unresolvable.exe";
// The program with the send buffer of an old Windows' socket.
const char SmallSendBufferProgram[] = "Uninstall_e2e_smallsend.exe";
// The longest a close may take: the 3000 ms wait and a generous allowance for the mail handler
// and the end of the process on a loaded machine. Not a speed goal: a run past it hangs.
constexpr unsigned ExitBoundMs = 8000;

const char* const OsNames[] = {
    "Unknown",
    "Windows+95",
    "Windows+95+OSR+2",
    "Windows+98",
    "Windows+98SE",
    "Windows+ME",
    "Windows+NT31",
    "Windows+NT35",
    "Windows+NT351",
    "Windows+NT4",
    "Windows+2000",
    "Windows+XP",
    "Windows+Server+2003",
    "Windows+Vista",
    "Windows+Server+2008",
    "Windows+7",
    "Windows+Server+2008+R2",
    "Windows+8",
    "Windows+Server+2012",
    "Windows+8.1",
    "Windows+Server+2012+R2",
    "Windows+10",
    "Windows+11",
    "Windows+Server+2016",
    "Windows+Server+2019",
    "Windows+Server+2022",
    "Windows+Server+2025",
};

// The request exactly as the program must put it on the wire, for each Windows name it may send
// (another test of the tree may switch the prefix's Windows version meanwhile).
std::set<std::string> ExpectedRequests(const std::string& encodedProduct,
                                       const std::string& encodedReason) {
  std::set<std::string> requests;
  for (const char* os : OsNames) {
    requests.insert("GET /stat/uninstall.php?prj=" + encodedProduct + "&reason=" + encodedReason +
                    "&os=" + os + " HTTP/1.1\r\nUser-Agent: KOL-HTTP\r\nHost: 127.0.0.1\r\n\r\n");
  }
  return requests;
}

std::string MailUri(const std::string& encodedProduct, const std::string& body) {
  return "mailto:" + Mailbox + "?subject=uninstall+" + encodedProduct + "&body=" + body;
}

const std::string OkHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\n";

ReplyScript OneBatch(const std::string& bytes, bool closeAfter = false) {
  return ReplyScript{{{0, bytes}}, closeAfter};
}

ReplyScript ByteByByte(const std::string& bytes) {
  ReplyScript script;
  for (char c : bytes) script.pieces.push_back({3, std::string(1, c)});
  return script;
}

const ReplyScript NeverAnswers = {};

// Waits for the end and checks what every path must give: the process and the programs it
// started have ended in time, and the exit code is 0.
void ExpectCleanEnd(ProgramUnderTest& run, DWORD closeTick, const std::string& what) {
  ASSERT_TRUE(run.WaitForExit(ExitBoundMs + 5000))
      << what << ": " << run.WhatOutlasted() << " " << ExitBoundMs + 5000 << " ms after the close";
  EXPECT_EQ(run.ExitCode(), 0u) << what;
  EXPECT_LT(run.ExitTick() - closeTick, ExitBoundMs) << what << ": the close took too long";
}

class WholeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    mail_ = std::make_unique<MailRecording>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(mail_->Applied()) << "could not register the mail recorder";
  }
  void TearDown() override { mail_.reset(); }

  std::vector<std::string> Mails(std::size_t expected = 0) const { return mail_->Mails(expected); }

  std::unique_ptr<ProgramUnderTest> Start(const char* program = ServerProgram) {
    auto run = std::make_unique<ProgramUnderTest>(program, "E2E_Probe", mail_->RecordPath());
    EXPECT_TRUE(run->Started()) << program;
    EXPECT_TRUE(run->WaitForDialog(StartBoundMs))
        << "the dialog of " << program << " did not come up";
    return run;
  }

  std::unique_ptr<MailRecording> mail_;
};

TEST_F(WholeProgram, EachReplyOpensTheMailExactlyWhenNotConfirmed) {
  const struct {
    const char* name;
    ReplyScript script;
    bool mail;
  } cases[] = {
      {"one batch, OK last", OneBatch(OkHeader + "OK\r\n"), false},
      {"one batch, then the server closes", OneBatch(OkHeader + "OK\r\n", true), false},
      {"Connection: close before the OK line",
       OneBatch("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 4\r\n\r\nOK\r\n", true),
       true},
      {"ok in lower case", OneBatch(OkHeader + "ok\r\n"), true},
      {"OK with a trailing blank", OneBatch(OkHeader + "OK \r\n"), true},
      {"OK then more plain lines", OneBatch(OkHeader + "OK\r\nmore\r\n"), true},
      {"OK then markup", OneBatch(OkHeader + "OK\r\n<html>\r\n<p>OK</p>\r\n</html>\r\n"), false},
      {"an error page",
       OneBatch("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>\r\n"), true},
      {"closed without data", ReplyScript{{}, true}, true},
      {"never answers", NeverAnswers, true},
      // The reply in pieces, as real servers send it: the verdict waits for the OK line.
      {"OK in a later batch than the header", ReplyScript{{{0, OkHeader}, {400, "OK\r\n"}}, false},
       false},
      {"the header in two batches, then OK",
       ReplyScript{
           {{0, "HTTP/1.1 200 OK\r\nContent-"}, {200, "Length: 4\r\n\r\n"}, {200, "OK\r\n"}},
           false},
       false},
      {"one byte at a time", ByteByByte(OkHeader + "OK\r\n"), false},
      {"one byte at a time, ok in lower case", ByteByByte(OkHeader + "ok\r\n"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mail_->Clear();
    ScriptedServer server;
    ASSERT_TRUE(server.Start(ServerPort, {c.script})) << server.Problem();
    auto run = Start();
    ASSERT_TRUE(run->Form());
    const DWORD closeTick = GetTickCount();
    run->Close(CloseWay::Button);
    ExpectCleanEnd(*run, closeTick, c.name);
    server.Stop();
    ASSERT_EQ(server.ConnectionCount(), 1u) << c.name;
    EXPECT_EQ(ExpectedRequests("E2E+Probe", "Other%3a+").count(server.Received(0)), 1u)
        << c.name << ": the request was\n"
        << server.Received(0);
    const std::vector<std::string> mails = Mails(c.mail ? 1 : 0);
    if (c.mail) {
      ASSERT_EQ(mails.size(), 1u) << c.name << ": expected the mail fallback";
      EXPECT_EQ(mails[0], MailUri("E2E+Probe", "Other:%20")) << c.name;
    } else {
      EXPECT_TRUE(mails.empty()) << c.name << ": a confirmed report opened the mail: " << mails[0];
    }
  }
}

TEST_F(WholeProgram, ReportsThatNeverReachAServerOpenTheMail) {
  {
    SCOPED_TRACE("refused port");
    RefusingPort refusing(ServerPort);
    ASSERT_TRUE(refusing.Held()) << "cannot hold port " << ServerPort;
    auto run = Start();
    const DWORD closeTick = GetTickCount();
    run->Close(CloseWay::Button);
    ExpectCleanEnd(*run, closeTick, "refused port");
    const std::vector<std::string> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0], MailUri("E2E+Probe", "Other:%20"));
  }
  mail_->Clear();
  {
    SCOPED_TRACE("host name that cannot be resolved");
    auto run = Start(UnresolvableProgram);
    const DWORD closeTick = GetTickCount();
    run->Close(CloseWay::Button);
    ExpectCleanEnd(*run, closeTick, "unresolvable host");
    const std::vector<std::string> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0], MailUri("E2E+Probe", "Other:%20"));
  }
}

TEST_F(WholeProgram, AServerThatNeverStopsSendingGetsTheMailWithinTheBound) {
  // Plain lines without pause keep the program's queue of read notifications from ever emptying;
  // the wait must still end at its limit, and the program must exit while the server sends.
  ScriptedServer server;
  server.SendEndlessly("a plain line of an endless page\r\n");
  ASSERT_TRUE(server.Start(ServerPort, {OneBatch(OkHeader)})) << server.Problem();
  auto run = Start();
  const DWORD closeTick = GetTickCount();
  run->Close(CloseWay::Button);
  ASSERT_TRUE(server.WaitForRequests(1, ExitBoundMs)) << "no request arrived";
  ASSERT_TRUE(run->WaitForExit(ExitBoundMs + 5000))
      << run->WhatOutlasted() << " " << ExitBoundMs + 5000 << " ms after the close";
  const unsigned long long sentAtExit = server.EndlessBytesSent();
  EXPECT_EQ(run->ExitCode(), 0u);
  EXPECT_LT(run->ExitTick() - closeTick, ReplyTimeoutMs + ExitMarginMs)
      << "the close outlasted the wait's bound";
  EXPECT_GT(sentAtExit, 0u) << "the server sent no endless line";
  const std::vector<std::string> mails = Mails(1);
  ASSERT_EQ(mails.size(), 1u) << "an endless page is no confirmation";
  EXPECT_EQ(mails[0], MailUri("E2E+Probe", "Other:%20"));
  server.Stop();
}

TEST_F(WholeProgram, TheReasonTravelsInTheRequestAndTheMail) {
  const struct {
    const char* name;
    std::string typed;
    std::string chosen;  // empty: leave "Other"
    CloseWay way;
    std::string encodedReason;
    std::string mailBody;
  } cases[] = {
      {"Other with typed text", "too slow, sorry", "", CloseWay::Button,
       "Other%3a+too+slow%2c+sorry", "Other:%20too%20slow,%20sorry"},
      // Choosing with the mouse puts the focus on the radio button, where Enter does nothing; the
      // user then presses the button.
      {"another reason chosen after typing", "typed first", "Too expensive", CloseWay::Button,
       "Too+expensive", "Too%20expensive"},
      {"Other with an empty edit box", "", "", CloseWay::CloseBox, "Other%3a+", "Other:%20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mail_->Clear();
    ScriptedServer server;
    ASSERT_TRUE(server.Start(ServerPort, {NeverAnswers})) << server.Problem();
    auto run = Start();
    ASSERT_TRUE(run->Form());
    run->Type(c.typed);
    if (!c.chosen.empty()) {
      ASSERT_TRUE(run->ReasonButton(c.chosen)) << c.chosen;
      run->Choose(c.chosen);
    }
    const DWORD closeTick = GetTickCount();
    run->Close(c.way);
    ExpectCleanEnd(*run, closeTick, c.name);
    server.Stop();
    ASSERT_EQ(server.ConnectionCount(), 1u);
    EXPECT_EQ(ExpectedRequests("E2E+Probe", c.encodedReason).count(server.Received(0)), 1u)
        << "the request was\n"
        << server.Received(0);
    const std::vector<std::string> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0], MailUri("E2E+Probe", c.mailBody));
  }
}

// The longest report: the edit box full (32,767 characters, its default limit for typing), each
// character percent-encoded, about 98 KB of request line, arrives whole and is confirmed within
// the report's bound. On loopback under Wine one send would take all of it, so both runs give
// the server a slow start; the build of the program with an old Windows' small send buffer
// then has its sends cut short, and must send the rest as the socket takes more.
TEST_F(WholeProgram, TheLongestReportArrivesWholeAndIsConfirmed) {
  const std::string typed(32767, '\xE9');
  std::string encoded;
  for (std::size_t i = 0; i < typed.size(); ++i) encoded += "%e9";
  for (const char* program : {ServerProgram, SmallSendBufferProgram}) {
    SCOPED_TRACE(program);
    mail_->Clear();
    ScriptedServer server;
    ReplyScript slow = OneBatch(OkHeader + "OK\r\n");
    slow.readAfterMs = 500;
    ASSERT_TRUE(server.Start(ServerPort, {slow})) << server.Problem();
    auto run = Start(program);
    ASSERT_TRUE(run->EditBox());
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutA(run->EditBox(), WM_SETTEXT, 0,
                                    reinterpret_cast<LPARAM>(typed.c_str()), SMTO_ABORTIFHUNG, 5000,
                                    &result));
    const DWORD closeTick = GetTickCount();
    run->Close(CloseWay::Button);
    ExpectCleanEnd(*run, closeTick, program);
    EXPECT_LT(run->ExitTick() - closeTick, ReplyTimeoutMs + ExitMarginMs);
    server.Stop();
    ASSERT_EQ(server.ConnectionCount(), 1u);
    const std::string received = server.Received(0);
    EXPECT_EQ(ExpectedRequests("E2E+Probe", "Other%3a+" + encoded).count(received), 1u)
        << "received " << received.size() << " bytes, beginning " << received.substr(0, 120);
    const std::vector<std::string> mails = Mails(0);
    EXPECT_TRUE(mails.empty()) << "the report was not confirmed: the mail opened";
  }
}

TEST_F(WholeProgram, EveryWayOfClosingSendsOneReport) {
  const struct {
    const char* name;
    CloseWay way;
    bool visibleDuringTheWait;
  } cases[] = {
      {"button", CloseWay::Button, false},
      {"Enter", CloseWay::EnterKey, false},
      {"close box", CloseWay::CloseBox, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mail_->Clear();
    // The reply waits a little, so that the dialog can be looked at during the wait.
    ScriptedServer server;
    ASSERT_TRUE(server.Start(ServerPort, {ReplyScript{{{800, OkHeader + "OK\r\n"}}, false}}))
        << server.Problem();
    auto run = Start();
    const DWORD closeTick = GetTickCount();
    run->Close(c.way);
    ASSERT_TRUE(server.WaitForRequests(1, ExitBoundMs)) << "no request arrived";
    EXPECT_TRUE(run->Running());
    EXPECT_EQ(IsWindowVisible(run->Form()) != FALSE, c.visibleDuringTheWait);
    ExpectCleanEnd(*run, closeTick, c.name);
    server.Stop();
    EXPECT_EQ(server.ConnectionCount(), 1u) << "SendReport ran more than once";
    EXPECT_TRUE(Mails().empty());
  }
}

TEST_F(WholeProgram, NoReasonCheckedSendsNothingAndOpensNoMail) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(ServerPort, {OneBatch(OkHeader + "OK\r\n")})) << server.Problem();
  auto run = Start();
  run->UncheckEveryReason();
  const DWORD closeTick = GetTickCount();
  run->Close(CloseWay::CloseBox);
  ExpectCleanEnd(*run, closeTick, "no reason checked");
  server.Stop();
  EXPECT_EQ(server.ConnectionCount(), 0u);
  EXPECT_TRUE(Mails().empty());
}

TEST_F(WholeProgram, ASecondCloseDuringTheWaitRunsANestedReport) {
  const struct {
    const char* name;
    CloseWay second;
  } cases[] = {
      {"then the button", CloseWay::Button},
      {"then Enter", CloseWay::EnterKey},
      {"then the close box again", CloseWay::CloseBox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mail_->Clear();
    // The first report gets no answer; the second one, with its own client, is confirmed.
    ScriptedServer server;
    ASSERT_TRUE(server.Start(ServerPort, {NeverAnswers, OneBatch(OkHeader + "OK\r\n")}))
        << server.Problem();
    auto run = Start();
    const DWORD closeTick = GetTickCount();
    run->Close(CloseWay::CloseBox);
    ASSERT_TRUE(server.WaitForRequests(1, ExitBoundMs));
    run->Close(c.second);
    ASSERT_TRUE(server.WaitForRequests(2, ExitBoundMs)) << "the second close sent nothing";
    ExpectCleanEnd(*run, closeTick, c.name);
    server.Stop();
    ASSERT_EQ(server.ConnectionCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(ExpectedRequests("E2E+Probe", "Other%3a+").count(server.Received(i)), 1u)
          << "request " << i << " was\n"
          << server.Received(i);
    }
    // The nested report was confirmed, which clears the one flag; the outer one then judges its
    // own client, which has nothing, and opens the mail once.
    const std::vector<std::string> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0], MailUri("E2E+Probe", "Other:%20"));
  }
}

TEST_F(WholeProgram, AQuitMessageTakenDuringTheWaitEndsTheProgramAfterIt) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(ServerPort, {NeverAnswers})) << server.Problem();
  auto run = Start();
  const DWORD closeTick = GetTickCount();
  run->Close(CloseWay::CloseBox);
  ASSERT_TRUE(server.WaitForRequests(1, ExitBoundMs));
  run->PostQuit();
  ExpectCleanEnd(*run, closeTick, "WM_QUIT during the wait");
  // The wait went on to its end: the report was not confirmed, so the mail opened.
  EXPECT_EQ(Mails(1).size(), 1u);
}

// The text on the clipboard; "" when it holds none.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
      text = bytes;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Presses Ctrl+C in `window` as the user would (the window brought to the front first), and gives
// what then arrives on the clipboard, waiting for it at most timeoutMs.
std::string CopiedWithCtrlC(HWND window, DWORD timeoutMs) {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  SetForegroundWindow(window);
  const DWORD start = GetTickCount();
  while (GetForegroundWindow() != window && GetTickCount() - start < timeoutMs) Sleep(20);
  INPUT keys[4] = {};
  const WORD codes[4] = {VK_CONTROL, 'C', 'C', VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(4, keys, sizeof(INPUT));
  std::string text;
  while ((text = ClipboardText()).empty() && GetTickCount() - start < timeoutMs) Sleep(20);
  return text;
}

// Where no mail program opens, the answer is not lost: the program shows the mailbox and the text
// in a box that they can be copied from, and ends once the user has closed it.
TEST(WholeProgramWithoutMailProgram, ShowsTheAnswerToCopyThenEnds) {
  const struct {
    const char* name;
    std::string handler;  // the mailto command; empty: none registered
    CloseWay way;
  } cases[] = {
      {"no mailto handler", "", CloseWay::Button},
      {"a handler whose program is missing",
       "\"" + TestProgramFolder() + "no-such-mail-program.exe\" \"%1\"", CloseWay::Button},
      // The survey stays visible meanwhile, and takes no second close while the box is up.
      {"no mailto handler, closed by the close box", "", CloseWay::CloseBox},
  };
  const std::string expected =
      "To: " + Mailbox + "\r\nSubject: uninstall E2E Probe\r\n\r\nOther: kept & 100% whole";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MailHandlerOverride handler(c.handler);
    ASSERT_TRUE(handler.Applied());
    ScriptedServer server;
    ASSERT_TRUE(server.Start(ServerPort, {ReplyScript{{}, true}})) << server.Problem();
    const std::string record = TestProgramFolder() + "e2e-mail-none.txt";
    DeleteFileA(record.c_str());
    ProgramUnderTest run(ServerProgram, "E2E_Probe", record);
    ASSERT_TRUE(run.WaitForDialog(StartBoundMs));
    run.Type("kept & 100% whole");
    const DWORD closeTick = GetTickCount();
    run.Close(c.way);

    const HWND box = run.WaitForDialogBox(ExitBoundMs);
    ASSERT_NE(box, nullptr) << "no box within " << ExitBoundMs << " ms of the close";
    EXPECT_EQ(UnsentReportText(box), expected);
    // The user takes the text along: the whole of it is selected, Ctrl+C copies it.
    EXPECT_EQ(CopiedWithCtrlC(box, 3000), expected);
    // The program waits for the user: still running while the box is up.
    Sleep(300);
    EXPECT_TRUE(run.Running()) << "the program ended with its box still up";
    EXPECT_FALSE(IsWindowEnabled(run.Form())) << "the survey takes input beside the box";
    PostMessageA(box, WM_COMMAND, IDOK, 0);

    ASSERT_TRUE(run.WaitForExit(ExitBoundMs)) << run.WhatOutlasted();
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_GT(run.ExitTick() - closeTick, 300u);
    EXPECT_TRUE(ReadLines(record).empty());
  }
}

}  // namespace

namespace {

// The prefix's own mailto handler (Wine's winebrowser, which finds no mail program here), as the
// other whole-program tests of the tree meet it: the close proceeds and nothing is left running.
TEST(WholeProgramWithWinesMailHandler, TheCloseProceedsAndNothingIsLeftRunning) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(ServerPort, {ReplyScript{{}, true}})) << server.Problem();
  const std::string record = TestProgramFolder() + "e2e-mail-wine.txt";
  ProgramUnderTest run(ServerProgram, "E2E_Probe", record);
  ASSERT_TRUE(run.WaitForDialog(StartBoundMs));
  const DWORD closeTick = GetTickCount();
  run.Close(CloseWay::Button);
  ExpectCleanEnd(run, closeTick, "Wine's mail handler");
  server.Stop();
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

}  // namespace
