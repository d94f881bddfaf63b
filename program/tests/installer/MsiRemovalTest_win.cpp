// The demo product's MSI package (examples/wix, built with wixl) under Wine's msiexec: installed
// silently, removed with msiexec's basic interface (as from Add/Remove Programs), removed silently
// (/qn), and replaced by a newer version. The survey is a deferred custom action on removal.
#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "DemoProduct_win.h"
#include "UninstallFixture_win.h"

namespace {

// Msiexec() looks for both packages in the test program's folder. Their names differ only in the
// version, and the tests compare that version with what is installed.
const char FirstVersion[] = "VelmoraStudio_e2e-1.0.0.msi";
const char NextVersion[] = "VelmoraStudio_e2e-1.0.1.msi";

// The package path is quoted because the folder may hold blanks, and it is joined without a
// separator, so the folder must end in one. Msiexec("/x", FirstVersion, "/qn") gives: msiexec /x
// "<folder>VelmoraStudio_e2e-1.0.0.msi" /qn
std::string Msiexec(const char* action, const char* package, const char* userInterface) {
  return std::string("msiexec ") + action + " \"" + TestProgramFolder() + package + "\" " +
         userInterface;
}

class MsiRemoval : public UninstallFixture {
 protected:
  // Must match the version in FirstVersion: WaitForSurvey() expects it in the survey's question,
  // and the asked removal expects it in the stored report.
  std::string DemoVersion() const override { return "1.0.0"; }
  void SetUp() override {
    UninstallFixture::SetUp();
    // A failed ASSERT returns only from the base SetUp(), so without this check the package would
    // be installed on a machine that was not made ready.
    if (HasFatalFailure()) return;
    Install(Msiexec("/i", FirstVersion, "/qn"), MsiProductFiles());
  }
};

TEST_F(MsiRemoval, ARemovalWithTheBasicInterfaceReportsTheAnswerAndRemovesTheProduct) {
  // The tick count makes the typed text differ from run to run, so a report of another run is not
  // taken for this one.
  const std::string typed = "asked by msiexec " + std::to_string(GetTickCount());
  ProcessGroupRun run(Msiexec("/x", FirstVersion, "/qb"));
  ASSERT_TRUE(run.Started());
  SurveyWindow survey;
  WaitForSurvey(run, survey);
  // WaitForSurvey() cannot end the test by itself; going on would post the answer to controls that
  // were not found.
  if (HasFatalFailure()) return;
  Answer(survey, typed);
  ExpectRemovedByTheEnd(run);
  EXPECT_TRUE(InstalledDemoPackages().empty()) << "the package is still installed";

  // Read only after every process of the removal has ended, so the survey can no longer be sending
  // its report.
  const std::vector<StoredReport> reports = NewReports();
  // Fatal, because the checks below index the first report.
  ASSERT_EQ(reports.size(), 1u) << "the server stored " << reports.size() << " reports";
  // The package passes "Velmora Studio [ProductVersion]": the server keeps the two apart.
  EXPECT_EQ(reports[0].product, DemoProductCode);
  EXPECT_EQ(reports[0].version, DemoVersion());
  EXPECT_EQ(reports[0].reason, "Other: " + typed);
  EXPECT_EQ(reports[0].typed, typed);
  EXPECT_EQ(Mails(), std::vector<std::string>()) << "the server confirmed, yet the mail opened";
}

TEST_F(MsiRemoval, ASilentRemovalAsksNothingAndRemovesTheProduct) {
  ProcessGroupRun run(Msiexec("/x", FirstVersion, "/qn"));
  ASSERT_TRUE(run.Started());
  ExpectRemovedByTheEnd(run);
  EXPECT_TRUE(InstalledDemoPackages().empty()) << "the package is still installed";
  // The run also keeps processes that have ended, so asking now covers the whole removal.
  EXPECT_FALSE(run.Ran("Uninstall.exe")) << "the survey was started: " << run.Describe();
  EXPECT_EQ(NewReports().size(), 0u) << "a silent removal sent a report";
  EXPECT_EQ(Mails(), std::vector<std::string>());
}

TEST_F(MsiRemoval, AnUpgradeRemovesTheOldVersionWithoutAsking) {
  // The same /qb interface brings up the survey on a plain removal, so its absence here comes from
  // the upgrade and not from a silent mode.
  ProcessGroupRun run(Msiexec("/i", NextVersion, "/qb"));
  ASSERT_TRUE(run.Started());
  // ExpectRemovedByTheEnd() does not fit here: it demands that the install folder is gone, while
  // an upgrade leaves the new version in it.
  ASSERT_TRUE(run.WaitForEnd(UninstallBoundMs))
      << "the upgrade was still running after " << UninstallBoundMs << " ms: " << run.Describe();
  std::string codes;
  EXPECT_TRUE(run.AllEndedWithZero(codes)) << "not every process ended with 0: " << codes;
  EXPECT_FALSE(run.Ran("Uninstall.exe")) << "the survey was started: " << run.Describe();
  const std::vector<InstalledPackage> packages = InstalledDemoPackages();
  // Two packages would mean that the new version was installed beside the old one, none that
  // neither is left.
  ASSERT_EQ(packages.size(), 1u) << "the old version was not replaced";
  EXPECT_EQ(packages[0].version, "1.0.1");
  // files_ still holds the list that SetUp() gave to Install() for the first version; the new
  // version must bring the same files.
  EXPECT_EQ(FilesIn(folder_, files_), files_) << "the new version's files are not all there";
  EXPECT_EQ(NewReports().size(), 0u) << "an upgrade sent a report";
}

}  // namespace
