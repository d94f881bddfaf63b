// The demo product's NSIS installer and uninstaller (examples/nsis) under Wine: installed
// silently, removed as a user removes it from Add/Remove Programs, as a script removes it (/S),
// without its survey program, and without a statistics server.
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "DemoProduct_win.h"
#include "UninstallFixture_win.h"
#include "WindowText_win.h"

namespace {

const char Installer[] = "VelmoraStudioSetup_e2e.exe";
const std::string Mailbox = INSTALLER_MAILBOX;
// Used only by the test without a server, which first makes sure that nobody answers there.
constexpr unsigned short StatsPort = INSTALLER_STATS_PORT;

// The length is compared first, so that the pointer never starts before the text. For
// "C:\x\Uninstall.exe" (18 characters) and "\Uninstall.exe" (14) the comparison starts at offset 4
// and succeeds.
bool EndsWithIgnoringCase(const std::string& text, const char* end) {
  const std::size_t length = std::strlen(end);
  return text.size() >= length && _stricmp(text.c_str() + text.size() - length, end) == 0;
}

// Whether something accepts connections on the statistics port (a peer that should not be there).
bool SomethingListensOn(unsigned short port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // Port and address go into the structure in network byte order, hence htons and htonl.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Only a completed connection counts as a listener; a refused one gives false.
  const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(probe);
  WSACleanup();
  return connected;
}

class NsisUninstall : public UninstallFixture {
 protected:
  // The build supplies the version; the survey's question, the stored report and the mail's
  // subject are all compared with it.
  std::string DemoVersion() const override { return NSIS_DEMO_VERSION; }
  void SetUp() override {
    UninstallFixture::SetUp();
    if (HasFatalFailure()) return;
    // The quotes enclose only the program's path, which may hold blanks; /S stays outside them as
    // the argument for a silent install.
    Install("\"" + TestProgramFolder() + Installer + "\" /S", NsisProductFiles());
    if (HasFatalFailure()) return;
    // The later checks look at folder_, so they mean something only if the installer registered
    // that same folder. A fatal failure here keeps the test body from running.
    ASSERT_EQ(DemoProductValue("InstallLocation"), folder_);
  }

  // The NSIS uninstaller's first page: its Uninstall button, clicked as a user clicks it.
  void ConfirmUninstall(ProcessGroupRun& run) {
    HWND confirm = nullptr;
    const HWND window = run.WaitForWindow(
        [&confirm](HWND candidate, const ProcessGroupRun::Member& member) {
          // The survey program is also a member of the run, and its window must not be taken for
          // the uninstaller's page. The leading backslash makes the whole file name count, so
          // "MyUninstall.exe" would not be left out.
          if (EndsWithIgnoringCase(member.image, "\\Uninstall.exe")) return false;
          confirm = GetDlgItem(candidate, IDOK);
          // An installer page can show this button hidden, disabled or with another label; the
          // click is right only when all of these conditions hold.
          return confirm && IsWindowVisible(confirm) && IsWindowEnabled(confirm) &&
                 TextOf(confirm) == "&Uninstall";
        },
        WindowBoundMs);
    ASSERT_TRUE(window) << "the uninstaller's confirmation page did not come up: "
                        << run.Describe();
    // Posted and not sent, so that the test does not block while the uninstaller handles the
    // click.
    PostMessageA(confirm, BM_CLICK, 0, 0);
  }

  void ExpectUnregistered() {
    EXPECT_FALSE(DemoProductRegistered()) << "the Add/Remove Programs entry is still there";
  }
};

class NsisUninstallWithoutServer : public NsisUninstall {
 protected:
  // SetUp() then does not count the stored reports, and the test judges the outcome by the mail
  // alone.
  bool StatisticsServerRuns() const override { return false; }
};

TEST_F(NsisUninstall, AnAskedUninstallReportsTheAnswerAndRemovesTheProduct) {
  const std::string typed = "asked by the uninstaller " + std::to_string(GetTickCount());
  // Taken from the registry and not built here, so the test starts the command that the installer
  // itself registered for Add/Remove Programs.
  ProcessGroupRun run(DemoProductValue("UninstallString"));
  ASSERT_TRUE(run.Started()) << "could not start " << DemoProductValue("UninstallString");
  ConfirmUninstall(run);
  SurveyWindow survey;
  WaitForSurvey(run, survey);
  if (HasFatalFailure()) return;
  Answer(survey, typed);
  ExpectRemovedByTheEnd(run);
  ExpectUnregistered();

  // The reports are read after the run has ended; earlier, the survey might still be sending.
  const std::vector<StoredReport> reports = NewReports();
  ASSERT_EQ(reports.size(), 1u) << "the server stored " << reports.size() << " reports";
  // The installer passes "Velmora Studio 2.4.1": the server keeps product and version apart.
  EXPECT_EQ(reports[0].product, DemoProductCode);
  EXPECT_EQ(reports[0].version, DemoVersion());
  EXPECT_EQ(reports[0].reason, "Other: " + typed);
  EXPECT_EQ(reports[0].typed, typed);
  EXPECT_FALSE(reports[0].os.empty());
  EXPECT_EQ(Mails(), std::vector<std::string>()) << "the server confirmed, yet the mail opened";
}

TEST_F(NsisUninstall, ASilentUninstallAsksNothingAndRemovesTheProduct) {
  const std::string command = DemoProductValue("QuietUninstallString");
  // Without /S the uninstaller would stop at its confirmation page, which nobody clicks in this
  // test.
  ASSERT_NE(command.find(" /S"), std::string::npos) << command;
  ProcessGroupRun run(command);
  ASSERT_TRUE(run.Started()) << "could not start " << command;
  ExpectRemovedByTheEnd(run);
  ExpectUnregistered();
  // The uninstaller's own file is Remove.exe, so this name matches the survey program alone.
  EXPECT_FALSE(run.Ran("Uninstall.exe")) << "the survey was started: " << run.Describe();
  EXPECT_EQ(NewReports().size(), 0u) << "a silent uninstall sent a report";
  EXPECT_EQ(Mails(), std::vector<std::string>()) << "a silent uninstall opened the mail";
}

TEST_F(NsisUninstall, AMissingSurveyProgramDoesNotStopTheUninstall) {
  // Only the survey program goes; the registry entry and Remove.exe stay, so the uninstall starts
  // as usual. The later check for leftover files still holds, because a file that is already gone
  // is not left over.
  ASSERT_TRUE(DeleteFileA((folder_ + "\\Uninstall.exe").c_str()));
  ProcessGroupRun run(DemoProductValue("UninstallString"));
  ASSERT_TRUE(run.Started());
  ConfirmUninstall(run);
  if (HasFatalFailure()) return;
  ExpectRemovedByTheEnd(run);
  ExpectUnregistered();
  EXPECT_FALSE(run.Ran("Uninstall.exe")) << run.Describe();
  EXPECT_EQ(NewReports().size(), 0u);
  EXPECT_EQ(Mails(), std::vector<std::string>());
}

TEST_F(NsisUninstallWithoutServer, AnUnreachableServerLeavesTheMailAndTheUninstallGoesOn) {
  // A listener could confirm the report, and then no mail would be opened and the test would fail
  // for a reason outside the product.
  ASSERT_FALSE(SomethingListensOn(StatsPort))
      << "something listens on 127.0.0.1:" << StatsPort << ", where this test needs nothing";
  ProcessGroupRun run(DemoProductValue("UninstallString"));
  ASSERT_TRUE(run.Started());
  ConfirmUninstall(run);
  SurveyWindow survey;
  WaitForSurvey(run, survey);
  if (HasFatalFailure()) return;
  // The blank in this text shows the body's encoding in the expected URI below.
  Answer(survey, "no server");
  ExpectRemovedByTheEnd(run);
  ExpectUnregistered();
  // The recorder is found in the run because processes started by the survey join the same job.
  EXPECT_TRUE(run.Ran("MailRecorder.exe")) << "no mail program was started: " << run.Describe();

  const std::vector<std::string> mails = Mails();
  ASSERT_EQ(mails.size(), 1u) << mails.size() << " mails";
  // The subject encodes a blank as "+", the body as "%20".
  EXPECT_EQ(mails[0], "mailto:" + Mailbox + "?subject=uninstall+Velmora+Studio+" +
                          NSIS_DEMO_VERSION + "&body=Other:%20no%20server");
}

}  // namespace
