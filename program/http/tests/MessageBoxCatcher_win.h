#pragma once

// Records and dismisses every message box that the current thread opens while a catcher lives,
// so that a test can assert that none was shown without a box ever waiting for a user. It hooks
// the thread's window activations (WH_CBT); a box is a dialog of class "#32770" made by this
// thread, and each box is recorded once, however often it is activated.

#include <windows.h>

#include <string>
#include <vector>

class MessageBoxCatcher {
 public:
  MessageBoxCatcher();
  ~MessageBoxCatcher();
  MessageBoxCatcher(const MessageBoxCatcher&) = delete;
  MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

  // "caption: text" of each box, in the order they opened.
  const std::vector<std::string>& Boxes() const { return boxes_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);

  HHOOK hook_;
  std::vector<std::string> boxes_;
  // The boxes recorded that are still open. Under Wine a box may be activated again before it
  // has taken the OK posted to it (seen under load, with the socket tests' boxes coming and going
  // beside it); that is the same box, not a new one.
  std::vector<HWND> open_;
};
