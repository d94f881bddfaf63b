#pragma once

#include "Handlers.h"
#include "ReportDialog.h"
#include "SurveyDialog_win.h"

// The survey dialog as the report dispatch sees it (ReportDialog): the reason buttons are the
// dialog's ReasonButtons, the wait pumps through the GUI layer's ProcessOneMessage. The adapter
// only points at the dialog; it owns nothing.
class SurveyReportDialog final : public ReportDialog {
 public:
  explicit SurveyReportDialog(SurveyDialog* dialog) : dialog_(dialog) {}

  std::size_t ReasonButtonCount() const override;
  bool IsReasonButtonChecked(std::size_t index) const override;
  std::string ReasonButtonCaption(std::size_t index) const override;
  std::string OtherReasonText() const override;
  std::string ProductCode() const override;
  bool WaitingForReply() const override;
  void SetWaitingForReply(bool waiting) override;
  bool DispatchOneMessage() override;

 private:
  Control* ReasonButton(std::size_t index) const;

  SurveyDialog* dialog_;
};

// The form's close handler, with the dialog as its object: runs SendReport for the dialog. Each
// call (a nested one during the wait included) has an adapter of its own, which lives exactly as
// long as that SendReport and its client.
void SendReportOnClose(void* dialog, Control* sender, bool& permitted);
