#pragma once

#include <cstddef>
#include <string>

// What the report dispatch reads of the survey dialog, and how it waits inside it. The dialog
// (app/) implements this; the report layer knows nothing else of the dialog or of the GUI layer.
//
// Every member is called on the GUI thread, from inside SendReport or from a notification that
// SendReport's wait dispatches. The object must outlive every SendReport that it is given to.
class ReportDialog {
 public:
  // The reason buttons, in ReasonTable order; the last one is "Other".
  virtual std::size_t ReasonButtonCount() const = 0;
  virtual bool IsReasonButtonChecked(std::size_t index) const = 0;
  // The button's current caption (its ReasonTable text).
  virtual std::string ReasonButtonCaption(std::size_t index) const = 0;

  // The current text of the other-reason edit box.
  virtual std::string OtherReasonText() const = 0;

  virtual std::string ProductCode() const = 0;

  // The dialog's WaitingForReply member: raised by SendReport before the request, cleared by
  // HttpDone. Nothing else reads or writes it.
  virtual bool WaitingForReply() const = 0;
  virtual void SetWaitingForReply(bool waiting) = 0;

  // Takes one message that is waiting in the thread's queue, for any of the thread's windows, and
  // dispatches it; false when the queue is empty. Never blocks. It is the GUI layer's pump: it
  // routes Enter to the dialog's button and marks the application loop terminated when it takes
  // WM_QUIT. Handlers of the dialog may run inside it, a nested SendReport included.
  virtual bool DispatchOneMessage() = 0;

 protected:
  ~ReportDialog() = default;
};
