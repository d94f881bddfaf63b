#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProcessGroupRun_win.h"
#include "ProgramUnderTest_win.h"
#include "StoredReports_win.h"
#include "SurveyWindow_win.h"

// What every test of an installed demo product does: a machine without the product at the start
// and at the end, the mail recorder as the prefix's mail program (its record of the test's own),
// installing with a real installer, finding and answering the survey that the uninstaller starts,
// and checking that the removal ended well and left nothing behind.
class UninstallFixture : public ::testing::Test {
 protected:
  // Bounds of the waits; none is a speed goal. A silent install or removal takes about a second;
  // a survey closed without a confirming server adds its 3000 ms wait and the mail handler.
  static constexpr DWORD InstallBoundMs = 60000;
  static constexpr DWORD WindowBoundMs = 20000;
  static constexpr DWORD UninstallBoundMs = 30000;

  void SetUp() override;
  void TearDown() override;
  // Whether a statistics server runs around the test, whose stored reports it may read.
  virtual bool StatisticsServerRuns() const { return true; }
  // The version of the package under test, which its survey code carries after the product.
  virtual std::string DemoVersion() const = 0;

  // Runs the installer's command line to its end and checks that every process of it ended
  // with 0 and that `files` are in the install folder.
  void Install(const std::string& commandLine, const std::vector<std::string>& files);

  // The survey's dialog, started by the uninstaller; checks that it names the product and its
  // version and that nothing of `files` has been removed while it is open.
  void WaitForSurvey(ProcessGroupRun& run, SurveyWindow& survey);
  // Types `typed` into the other-reason box and presses the survey's Uninstall button.
  static void Answer(const SurveyWindow& survey, const std::string& typed);

  // Waits for the end of the removal and of all that it started; checks that each ended with
  // code 0 and that no file of the product and no install folder is left.
  void ExpectRemovedByTheEnd(ProcessGroupRun& run);

  // The mail URIs that the recorder received, and the reports stored since the test began.
  std::vector<std::string> Mails() const;
  std::vector<StoredReport> NewReports() const;

  // The folder the product installs into; it has a blank in it, as on Windows.
  std::string folder_;
  std::vector<std::string> files_;

 private:
  // Removes every MSI package of the demo, as a failed earlier run may have left one.
  void RemoveInstalledPackages();

  std::string mailRecord_;
  std::unique_ptr<MailHandlerOverride> recorder_;
  std::size_t reportsBefore_ = 0;
};

// The product code that both demo packages hand to the survey, as it names the product.
extern const std::string DemoProductCode;
