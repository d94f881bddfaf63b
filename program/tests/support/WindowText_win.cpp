/*
 * Reads a window's class name and text into fixed buffers, which cut them at 127 and 1023
 * characters.
 */
#include "WindowText_win.h"

std::string ClassOf(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 5000, &got)) {
    return "<no answer to WM_GETTEXT>";
  }
  return std::string(text, got);
}
