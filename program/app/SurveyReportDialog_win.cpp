/*
 * Gives SendReport its view of the survey dialog, taking the reason buttons from the dialog's own
 * array and not from the group's children. PopulateDialog must have filled that array first; until
 * then its entries are null.
 */
#include "SurveyReportDialog_win.h"

#include "Application_win.h"
#include "SendReport.h"

Control* SurveyReportDialog::ReasonButton(std::size_t index) const {
  // An index of 7 or more ends the process through at(), as the program catches no exceptions.
  return dialog_->ReasonButtons.at(index);
}

std::size_t SurveyReportDialog::ReasonButtonCount() const { return dialog_->ReasonButtons.size(); }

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

void SendReportOnClose(void* dialog, Control* sender, bool& permitted) {
  SurveyReportDialog view(static_cast<SurveyDialog*>(dialog));
  SendReport(view, sender, permitted);
}
