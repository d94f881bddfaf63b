#include "MessageBoxCatcher_win.h"

namespace {

// One catcher per thread at a time; the hook procedure has no other way to find it.
thread_local MessageBoxCatcher* activeCatcher = nullptr;

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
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
  if (code == HCBT_ACTIVATE && activeCatcher != nullptr) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) == "#32770") {
      // The box's text is its static control (id 0xFFFF).
      activeCatcher->boxes_.push_back(WindowText(window) + ": " +
                                      WindowText(GetDlgItem(window, 0xFFFF)));
      PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(activeCatcher != nullptr ? activeCatcher->hook_ : nullptr, code, wParam,
                        lParam);
}
