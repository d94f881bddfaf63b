// The demo product of examples/nsis installed into the Wine prefix by its real installer and
// removed by its real uninstaller, as a user, a script or a management tool removes it, with the
// real survey program inside reporting to the statistics peer on loopback (or to nothing).
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "DemoProduct_win.h"
#include "ProcessGroupRun_win.h"
#include "ProgramUnderTest_win.h"
#include "StoredReports_win.h"
#include "SurveyWindow_win.h"
#include "WindowText_win.h"

namespace {

const char Installer[] = "VelmoraStudioSetup_e2e.exe";
const std::string ProductCode = "Velmora Studio";
const std::string Mailbox = INSTALLER_MAILBOX;
constexpr unsigned short StatsPort = INSTALLER_STATS_PORT;

// Bounds of the waits; none is a speed goal. A silent install or uninstall takes about a second;
// a survey closed without a confirming server adds its 3000 ms wait and the mail handler.
constexpr DWORD InstallBoundMs = 60000;
constexpr DWORD WindowBoundMs = 20000;
constexpr DWORD UninstallBoundMs = 30000;

std::string ProgramFilesFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("ProgramFiles", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : "C:\\Program Files";
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined.empty() ? "none" : joined;
}

// Whether something accepts connections on the statistics port (a peer that should not be there).
bool SomethingListensOn(unsigned short port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(probe);
  WSACleanup();
  return connected;
}

class DemoProduct : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mailRecord_ = TestProgramFolder() + "installer-mail-" + name + ".txt";
    DeleteFileA(mailRecord_.c_str());
    // Handed down from the uninstaller to the survey and on to the mail recorder.
    SetEnvironmentVariableA("UNINSTALL_MAIL_RECORD", mailRecord_.c_str());
    recorder_ = std::make_unique<MailHandlerOverride>("\"" + TestProgramFolder() +
                                                      "MailRecorder.exe\" \"%1\"");
    ASSERT_TRUE(recorder_->Applied()) << "could not register the mail recorder";

    folder_ = ProgramFilesFolder() + "\\Velmora Studio";
    RemoveDemoProductLeftovers(folder_);
    ASSERT_FALSE(FolderExists(folder_))
        << "could not remove what an earlier run left in " << folder_;
    ProcessGroupRun install("\"" + TestProgramFolder() + Installer + "\" /S");
    ASSERT_TRUE(install.Started()) << "could not start " << Installer;
    ASSERT_TRUE(install.WaitForEnd(InstallBoundMs))
        << "the silent install was still running after " << InstallBoundMs
        << " ms: " << install.Describe();
    std::string codes;
    ASSERT_TRUE(install.AllEndedWithZero(codes)) << "the silent install failed: " << codes;
    ASSERT_EQ(DemoProductValue("InstallLocation"), folder_);
    ASSERT_EQ(DemoProductFilesIn(folder_), DemoProductFiles())
        << "the installer did not put every file into " << folder_;
    reportsBefore_ = StoredReports().size();
  }

  void TearDown() override {
    recorder_.reset();
    SetEnvironmentVariableA("UNINSTALL_MAIL_RECORD", nullptr);
    DeleteFileA(mailRecord_.c_str());
    RemoveDemoProductLeftovers(folder_);
  }

  // The NSIS uninstaller's first page: its Uninstall button, clicked as a user clicks it.
  void ConfirmUninstall(ProcessGroupRun& run) {
    HWND confirm = nullptr;
    const HWND window = run.WaitForWindow(
        [&confirm](HWND candidate, const ProcessGroupRun::Member& member) {
          if (member.image.size() >= 13 &&
              _stricmp(member.image.c_str() + member.image.size() - 13, "Uninstall.exe") == 0) {
            return false;
          }
          confirm = GetDlgItem(candidate, IDOK);
          return confirm && IsWindowVisible(confirm) && IsWindowEnabled(confirm) &&
                 TextOf(confirm) == "&Uninstall";
        },
        WindowBoundMs);
    ASSERT_TRUE(window) << "the uninstaller's confirmation page did not come up: "
                        << run.Describe();
    PostMessageA(confirm, BM_CLICK, 0, 0);
  }

  // The survey's dialog, started by the uninstaller; checks that it names the product and that
  // nothing has been removed while it is open.
  void WaitForSurvey(ProcessGroupRun& run, SurveyWindow& survey) {
    const HWND form = run.WaitForWindow(
        [&survey](HWND candidate, const ProcessGroupRun::Member&) {
          return ReadSurveyWindow(candidate, survey);
        },
        WindowBoundMs);
    ASSERT_TRUE(form) << "the survey did not come up: " << run.Describe();
    EXPECT_EQ(TextOf(survey.question), SurveyQuestionStart + ProductCode + "?");
    EXPECT_EQ(DemoProductFilesIn(folder_), DemoProductFiles())
        << "the uninstaller removed files before the survey was answered";
  }

  void Answer(const SurveyWindow& survey, const std::string& typed) {
    for (char c : typed) PostMessageA(survey.edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    PostMessageA(survey.button, BM_CLICK, 0, 0);
  }

  // Waits for the end of the uninstaller and of all that it started; checks that each ended with
  // code 0 and that the product is gone.
  void ExpectRemovedByTheEnd(ProcessGroupRun& run) {
    ASSERT_TRUE(run.WaitForEnd(UninstallBoundMs)) << "the uninstall was still running after "
                                                  << UninstallBoundMs << " ms: " << run.Describe();
    std::string codes;
    EXPECT_TRUE(run.AllEndedWithZero(codes)) << "not every process ended with 0: " << codes;
    EXPECT_EQ(DemoProductFilesIn(folder_), std::vector<std::string>())
        << "files left in " << folder_;
    EXPECT_FALSE(FolderExists(folder_)) << folder_ << " is still there";
    EXPECT_FALSE(DemoProductRegistered()) << "the Add/Remove Programs entry is still there";
  }

  std::vector<std::string> Mails() const { return ReadLines(mailRecord_); }

  std::vector<StoredReport> NewReports() const {
    std::vector<StoredReport> reports = StoredReports();
    reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(reportsBefore_, reports.size())));
    return reports;
  }

  std::string folder_;
  std::string mailRecord_;
  std::unique_ptr<MailHandlerOverride> recorder_;
  std::size_t reportsBefore_ = 0;
};

class WithServer : public DemoProduct {};
class WithoutServer : public DemoProduct {};

TEST_F(WithServer, AnAskedUninstallReportsTheAnswerAndRemovesTheProduct) {
  const std::string typed = "asked by the uninstaller " + std::to_string(GetTickCount());
  ProcessGroupRun run(DemoProductValue("UninstallString"));
  ASSERT_TRUE(run.Started()) << "could not start " << DemoProductValue("UninstallString");
  ConfirmUninstall(run);
  SurveyWindow survey;
  WaitForSurvey(run, survey);
  if (HasFatalFailure()) return;
  Answer(survey, typed);
  ExpectRemovedByTheEnd(run);

  const std::vector<StoredReport> reports = NewReports();
  ASSERT_EQ(reports.size(), 1u) << "the server stored " << reports.size() << " reports";
  EXPECT_EQ(reports[0].product, ProductCode);
  EXPECT_EQ(reports[0].reason, "Other: " + typed);
  EXPECT_FALSE(reports[0].os.empty());
  EXPECT_EQ(Mails(), std::vector<std::string>()) << "the server confirmed, yet the mail opened";
}

TEST_F(WithServer, ASilentUninstallAsksNothingAndRemovesTheProduct) {
  const std::string command = DemoProductValue("QuietUninstallString");
  ASSERT_NE(command.find(" /S"), std::string::npos) << command;
  ProcessGroupRun run(command);
  ASSERT_TRUE(run.Started()) << "could not start " << command;
  ExpectRemovedByTheEnd(run);
  EXPECT_FALSE(run.Ran("Uninstall.exe")) << "the survey was started: " << run.Describe();
  EXPECT_EQ(NewReports().size(), 0u) << "a silent uninstall sent a report";
  EXPECT_EQ(Mails(), std::vector<std::string>()) << "a silent uninstall opened the mail";
}

TEST_F(WithServer, AMissingSurveyProgramDoesNotStopTheUninstall) {
  ASSERT_TRUE(DeleteFileA((folder_ + "\\Uninstall.exe").c_str()));
  ProcessGroupRun run(DemoProductValue("UninstallString"));
  ASSERT_TRUE(run.Started());
  ConfirmUninstall(run);
  if (HasFatalFailure()) return;
  ExpectRemovedByTheEnd(run);
  EXPECT_FALSE(run.Ran("Uninstall.exe")) << run.Describe();
  EXPECT_EQ(NewReports().size(), 0u);
  EXPECT_EQ(Mails(), std::vector<std::string>());
}

TEST_F(WithoutServer, AnUnreachableServerLeavesTheMailAndTheUninstallGoesOn) {
  ASSERT_FALSE(SomethingListensOn(StatsPort))
      << "something listens on 127.0.0.1:" << StatsPort << ", where this test needs nothing";
  ProcessGroupRun run(DemoProductValue("UninstallString"));
  ASSERT_TRUE(run.Started());
  ConfirmUninstall(run);
  SurveyWindow survey;
  WaitForSurvey(run, survey);
  if (HasFatalFailure()) return;
  Answer(survey, "no server");
  ExpectRemovedByTheEnd(run);
  EXPECT_TRUE(run.Ran("MailRecorder.exe")) << "no mail program was started: " << run.Describe();

  const std::vector<std::string> mails = Mails();
  ASSERT_EQ(mails.size(), 1u) << "mails: " << Joined(mails);
  // The subject encodes a blank as "+", the body as "%20".
  EXPECT_EQ(mails[0],
            "mailto:" + Mailbox + "?subject=uninstall+Velmora+Studio&body=Other:%20no%20server");
}

}  // namespace
