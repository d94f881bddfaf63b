/*
 * Brings the machine to a known state around each test and holds the steps that the NSIS and MSI
 * tests share. SetUp() registers the mail recorder, removes what is left of the product and counts
 * the stored reports; Install() then fills files_, which the later checks compare with folder_. A
 * test finds the survey with WaitForSurvey(), replies with Answer() and lets
 * ExpectRemovedByTheEnd() wait, before it reads Mails() and NewReports(). A fatal failure ends
 * only the helper in which it occurs, so callers check HasFatalFailure() before they rely on its
 * result.
 */
#include "UninstallFixture_win.h"

#include <algorithm>

#include "ChildProcess_win.h"
#include "DemoProduct_win.h"
#include "WindowText_win.h"

const std::string DemoProductCode = "Velmora Studio";

namespace {

std::string ProgramFilesFolder() {
  char folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("ProgramFiles", folder, MAX_PATH);
  // The call returns 0 for a missing variable and at least MAX_PATH when the buffer is too small;
  // both lead to the default folder.
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : "C:\\Program Files";
}

}  // namespace

void UninstallFixture::SetUp() {
  // The test's name keeps the records of different tests apart; the file is deleted first, so that
  // Mails() shows only what this test caused.
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  mailRecord_ = TestProgramFolder() + "installer-mail-" + name + ".txt";
  DeleteFileA(mailRecord_.c_str());
  // Handed down from the uninstaller to the survey and on to the mail recorder.
  SetEnvironmentVariableA("UNINSTALL_MAIL_RECORD", mailRecord_.c_str());
  // Both parts are quoted, so that a blank in the path does not split it and the mail URI, put in
  // for %1, arrives as one argument.
  recorder_ = std::make_unique<MailHandlerOverride>("\"" + TestProgramFolder() +
                                                    "MailRecorder.exe\" \"%1\"");
  ASSERT_TRUE(recorder_->Applied()) << "could not register the mail recorder";

  folder_ = ProgramFilesFolder() + "\\Velmora Studio";
  // msiexec goes first, while the packages' files are still in place; the second step clears what
  // remains.
  RemoveInstalledPackages();
  RemoveDemoProductLeftovers(folder_);
  ASSERT_FALSE(FolderExists(folder_)) << "could not remove what an earlier run left in " << folder_;
  ASSERT_TRUE(InstalledDemoPackages().empty()) << "an earlier run left an MSI package installed";
  // NewReports() skips this many reports, so the count has to be taken before the test starts its
  // own removal.
  if (StatisticsServerRuns()) reportsBefore_ = StoredReports().size();
}

void UninstallFixture::TearDown() {
  // GoogleTest calls TearDown() after a failed test as well, so the product does not stay for the
  // next one.
  RemoveInstalledPackages();
  RemoveDemoProductLeftovers(folder_);
  recorder_.reset();
  SetEnvironmentVariableA("UNINSTALL_MAIL_RECORD", nullptr);
  DeleteFileA(mailRecord_.c_str());
}

void UninstallFixture::RemoveInstalledPackages() {
  for (const InstalledPackage& package : InstalledDemoPackages()) {
    // The product code finds an installed package of any version without its .msi file. Exit codes
    // are not checked here; SetUp() asserts afterwards that no package is left.
    ProcessGroupRun removal("msiexec /x " + package.productCode + " /qn");
    if (!removal.WaitForEnd(InstallBoundMs)) {
      ADD_FAILURE() << "could not remove the left MSI package " << package.productCode << ": "
                    << removal.Describe();
    }
  }
}

void UninstallFixture::Install(const std::string& commandLine,
                               const std::vector<std::string>& files) {
  // Stored before the install runs, since WaitForSurvey() and ExpectRemovedByTheEnd() compare
  // against this list.
  files_ = files;
  ProcessGroupRun install(commandLine);
  ASSERT_TRUE(install.Started()) << "could not start " << commandLine;
  ASSERT_TRUE(install.WaitForEnd(InstallBoundMs))
      << "the install was still running after " << InstallBoundMs << " ms: " << install.Describe();
  std::string codes;
  ASSERT_TRUE(install.AllEndedWithZero(codes)) << "the install failed: " << codes;
  ASSERT_EQ(FilesIn(folder_, files_), files_)
      << "the installer did not put every file into " << folder_;
}

void UninstallFixture::WaitForSurvey(ProcessGroupRun& run, SurveyWindow& survey) {
  // ReadSurveyWindow() both recognises the dialog and fills `survey`, so the caller has its
  // controls once this wait succeeds.
  const HWND form = run.WaitForWindow(
      [&survey](HWND candidate, const ProcessGroupRun::Member&) {
        return ReadSurveyWindow(candidate, survey);
      },
      WindowBoundMs);
  ASSERT_TRUE(form) << "the survey did not come up: " << run.Describe();
  // For the MSI package the question must end in "Velmora Studio 1.0.0?".
  EXPECT_EQ(TextOf(survey.question),
            SurveyQuestionStart + DemoProductCode + " " + DemoVersion() + "?");
  EXPECT_EQ(FilesIn(folder_, files_), files_)
      << "the uninstaller removed files before the survey was answered";
}

void UninstallFixture::Answer(const SurveyWindow& survey, const std::string& typed) {
  // The cast keeps a character above 127 from being sign-extended into a wrong code. The messages
  // are posted in order, so the dialog gets the text before the click.
  for (char c : typed) PostMessageA(survey.edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  PostMessageA(survey.button, BM_CLICK, 0, 0);
}

void UninstallFixture::ExpectRemovedByTheEnd(ProcessGroupRun& run) {
  ASSERT_TRUE(run.WaitForEnd(UninstallBoundMs))
      << "the removal was still running after " << UninstallBoundMs << " ms: " << run.Describe();
  std::string codes;
  EXPECT_TRUE(run.AllEndedWithZero(codes)) << "not every process ended with 0: " << codes;
  EXPECT_EQ(FilesIn(folder_, files_), std::vector<std::string>()) << "files left in " << folder_;
  // Checked apart from the files, because something that is not in files_ could also keep the
  // folder.
  EXPECT_FALSE(FolderExists(folder_)) << folder_ << " is still there";
}

std::vector<std::string> UninstallFixture::Mails() const { return ReadLines(mailRecord_); }

std::vector<StoredReport> UninstallFixture::NewReports() const {
  std::vector<StoredReport> reports = StoredReports();
  // Reports come in stored order, so the new ones are at the end: with 3 before and 4 now, the
  // first 3 go and 1 stays. The minimum keeps the range valid when fewer come back, as after a
  // failed export, which gives an empty list.
  reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(reportsBefore_, reports.size())));
  return reports;
}
