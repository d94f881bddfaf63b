// The survey dialog as the report dispatch sees it, in this process under Wine: the adapter reads
// the real dialog's controls, the form's close handler is SendReport, and the wait pumps through
// the GUI layer, WM_QUIT included.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Application_win.h"
#include "ElapsedTime.h"
#include "ReasonChoice.h"
#include "ReplyWait_win.h"
#include "SurveyDialog_win.h"
#include "SurveyReportDialog_win.h"
#include "SurveyTexts.h"

namespace {

std::string AdapterProductCode() { return "Adapter Probe"; }

class SurveyReportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateSurveyDialog(nullptr, &AdapterProductCode);
    ASSERT_NE(dialog_, nullptr);
    form_ = dialog_->Form->Handle();
  }
  void TearDown() override {
    if (IsWindow(form_)) DestroyWindow(form_);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  SurveyDialog* dialog_ = nullptr;
  HWND form_ = nullptr;
};

TEST_F(SurveyReportDialogTest, ReadsTheReasonButtonsInTableOrder) {
  SurveyReportDialog view(dialog_);
  ASSERT_EQ(view.ReasonButtonCount(), static_cast<std::size_t>(ReasonCount));
  for (std::size_t i = 0; i < view.ReasonButtonCount(); ++i) {
    EXPECT_EQ(view.ReasonButtonCaption(i), ReasonTable[i]) << "button " << i;
    EXPECT_EQ(view.IsReasonButtonChecked(i), i + 1 == view.ReasonButtonCount()) << "button " << i;
  }
  EXPECT_EQ(view.ProductCode(), "Adapter Probe");
}

TEST_F(SurveyReportDialogTest, GivesTheReasonTextOfTheDialog) {
  SurveyReportDialog view(dialog_);
  std::string reason;
  ASSERT_TRUE(ChooseReasonText(view, reason));
  EXPECT_EQ(reason, "Other: ");

  dialog_->OtherReasonEdit->SetCaption("too slow, sorry");
  EXPECT_EQ(view.OtherReasonText(), "too slow, sorry");
  ASSERT_TRUE(ChooseReasonText(view, reason));
  EXPECT_EQ(reason, "Other: too slow, sorry");

  dialog_->ReasonGroup->Child(2)->Click();  // "Lacks some functions"
  ASSERT_TRUE(ChooseReasonText(view, reason));
  EXPECT_EQ(reason, "Lacks some functions");

  dialog_->ReasonGroup->Child(2)->SetChecked(false);
  EXPECT_FALSE(ChooseReasonText(view, reason));
}

TEST_F(SurveyReportDialogTest, WaitingForReplyIsTheDialogsMember) {
  SurveyReportDialog view(dialog_);
  EXPECT_FALSE(view.WaitingForReply());
  view.SetWaitingForReply(true);
  EXPECT_TRUE(dialog_->WaitingForReply);
  dialog_->WaitingForReply = false;
  EXPECT_FALSE(view.WaitingForReply());
}

TEST_F(SurveyReportDialogTest, TheFormsCloseHandlerIsSendReport) {
  const CloseHandler handler = dialog_->Form->GetCloseHandler();
  EXPECT_EQ(handler.function, &SendReportOnClose);
  EXPECT_EQ(handler.object, dialog_);
}

TEST_F(SurveyReportDialogTest, AQuitMessageTakenByTheWaitMarksTheApplicationTerminated) {
  SurveyReportDialog view(dialog_);
  view.SetWaitingForReply(true);
  ASSERT_FALSE(ApplicationTerminated());
  PostQuitMessage(0);
  const std::uint32_t start = SystemTicks();
  WaitForReply(view, start, 300, SystemTicks);
  EXPECT_TRUE(ApplicationTerminated());
  // The wait itself goes on to its own end: the quit message ends the application loop, later.
  EXPECT_TRUE(view.WaitingForReply());
  EXPECT_GE(ElapsedMs(start, SystemTicks()), 300u);
}

}  // namespace
