#include "WindowTestSupport_win.h"

#include <algorithm>

namespace {

MessageBoxRecorder* activeRecorder = nullptr;

// Only boxes of this thread: under Wine, the hook also hears of the activation of windows of
// other processes, such as a test running beside this one.
bool IsDialogBox(HWND window) {
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  return std::string(className) == "#32770";
}

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

void PumpPending() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpPending();
    if (condition()) return true;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeoutMs - elapsed, 20),
                              QS_ALLINPUT);
  }
}

MessageBoxRecorder::MessageBoxRecorder() {
  activeRecorder = this;
  hook_ = SetWindowsHookExA(WH_CBT, &HookProc, nullptr, GetCurrentThreadId());
  timer_ = SetTimer(nullptr, 0, 4000, &EndMissedBoxes);
}

MessageBoxRecorder::~MessageBoxRecorder() {
  KillTimer(nullptr, timer_);
  UnhookWindowsHookEx(hook_);
  activeRecorder = nullptr;
}

LRESULT CALLBACK MessageBoxRecorder::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  MessageBoxRecorder* recorder = activeRecorder;
  if (recorder != nullptr) {
    auto* window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && IsDialogBox(window) &&
        std::find(recorder->open_.begin(), recorder->open_.end(), window) ==
            recorder->open_.end()) {
      char text[512] = {};
      GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
      recorder->boxes_.push_back(
          RecordedBox{WindowText(window), text, static_cast<int>(recorder->open_.size())});
      recorder->open_.push_back(window);
      if (recorder->OnBox) recorder->OnBox(window);
      PostMessageA(window, WM_COMMAND, IDOK, 0);
    } else if (code == HCBT_DESTROYWND) {
      auto& open = recorder->open_;
      open.erase(std::remove(open.begin(), open.end(), window), open.end());
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK MessageBoxRecorder::EndIfMissed(HWND window, LPARAM) {
  if (IsDialogBox(window) && IsWindowVisible(window)) {
    if (activeRecorder != nullptr) {
      activeRecorder->boxes_.push_back(RecordedBox{"(missed)", WindowText(window), 0});
    }
    PostMessageA(window, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

void CALLBACK MessageBoxRecorder::EndMissedBoxes(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &EndIfMissed, 0);
}
