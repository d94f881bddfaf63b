#include "MessageBoxCatcher_win.h"

#include <algorithm>

namespace {

// One catcher per thread at a time; the hook procedure has no other way to find it.
thread_local MessageBoxCatcher* activeCatcher = nullptr;

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Under Wine the hook also hears of the activation of windows of other processes, such as the
// boxes of a test running beside this one (the socket layer's tests met it too); those are
// neither recorded nor dismissed here.
bool IsBoxOfThisThread(HWND window) {
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return false;
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  return std::string(className) == "#32770";
}

}  // namespace

MessageBoxCatcher::MessageBoxCatcher()
    : hook_(SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId())) {
  activeCatcher = this;
}

MessageBoxCatcher::~MessageBoxCatcher() {
  UnhookWindowsHookEx(hook_);
  activeCatcher = nullptr;
}

LRESULT CALLBACK MessageBoxCatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
  MessageBoxCatcher* catcher = activeCatcher;
  const HWND window = reinterpret_cast<HWND>(wParam);
  if (catcher != nullptr && code == HCBT_ACTIVATE && IsBoxOfThisThread(window) &&
      std::find(catcher->open_.begin(), catcher->open_.end(), window) == catcher->open_.end()) {
    // The box's text is its static control (id 0xFFFF).
    catcher->boxes_.push_back(WindowText(window) + ": " + WindowText(GetDlgItem(window, 0xFFFF)));
    catcher->open_.push_back(window);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
  } else if (catcher != nullptr && code == HCBT_DESTROYWND) {
    catcher->open_.erase(std::remove(catcher->open_.begin(), catcher->open_.end(), window),
                         catcher->open_.end());
  }
  return CallNextHookEx(activeCatcher != nullptr ? activeCatcher->hook_ : nullptr, code, wParam,
                        lParam);
}
