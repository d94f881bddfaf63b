/*
 * Gives SendReport its view of the survey dialog: the reason buttons, the typed reason, the
 * product code and the waiting flag, all read straight from the dialog's controls and fields.
 */
#include "SurveyReportDialog_win.h"

#include "Application_win.h"
#include "SendReport.h"

namespace {

// Child 0 of ReasonGroup is OtherReasonEdit; the reason buttons follow it.
constexpr int FirstReasonChild = 1;

}  // namespace

// The index counts from 0 and must be below ReasonButtonCount; index 0 is child 1.
Control* SurveyReportDialog::ReasonButton(std::size_t index) const {
  return dialog_->ReasonGroup->Child(FirstReasonChild + static_cast<int>(index));
}

std::size_t SurveyReportDialog::ReasonButtonCount() const {
  const int children = dialog_->ReasonGroup->ChildCount();
  // Eight children give 7 buttons. An empty group gives 0, where the plain subtraction would wrap
  // to a huge size_t.
  return children > FirstReasonChild ? static_cast<std::size_t>(children - FirstReasonChild) : 0;
}

bool SurveyReportDialog::IsReasonButtonChecked(std::size_t index) const {
  return ReasonButton(index)->Checked();
}

std::string SurveyReportDialog::ReasonButtonCaption(std::size_t index) const {
  return ReasonButton(index)->Caption();
}

std::string SurveyReportDialog::OtherReasonText() const {
  return dialog_->OtherReasonEdit->Caption();
}

std::string SurveyReportDialog::ProductCode() const { return dialog_->ProductCode; }

bool SurveyReportDialog::WaitingForReply() const { return dialog_->WaitingForReply; }

void SurveyReportDialog::SetWaitingForReply(bool waiting) { dialog_->WaitingForReply = waiting; }

bool SurveyReportDialog::DispatchOneMessage() { return ProcessOneMessage(); }

// The cast is unchecked, so the pointer must be that of a SurveyDialog.
void SendReportOnClose(void* dialog, Control* sender, bool& permitted) {
  SurveyReportDialog view(static_cast<SurveyDialog*>(dialog));
  SendReport(view, sender, permitted);
}
