#pragma once

// Helpers of the Windows tests of the socket layer: bounded message pumping and the capture of
// message boxes.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Dispatches the thread's messages until condition() holds or timeoutMs pass; gives whether the
// condition came true. Never sleeps past a message: it waits for input with a short bound.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// Dispatches the messages already waiting for this thread.
void PumpPending();

// One message box that the recorder saw and dismissed.
struct RecordedBox {
  std::string Caption;
  std::string Text;
  int OpenBefore;  // boxes of this thread that were still open when this one appeared
};

// While it lives, records every message box of this thread (caption and text) as soon as it
// is shown and dismisses it with OK, so that no test waits on a box. A box that the hook misses
// is ended by a timer after a few seconds and recorded with the caption "(missed)".
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  const std::vector<RecordedBox>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

  // Called for every box as it appears, before it is dismissed (for example to post messages
  // that must arrive while the box is open).
  std::function<void(HWND box)> OnBox;

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
  static void CALLBACK EndMissedBoxes(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK EndIfMissed(HWND window, LPARAM);

  HHOOK hook_ = nullptr;
  UINT_PTR timer_ = 0;
  std::vector<RecordedBox> boxes_;
  std::vector<HWND> open_;
};
