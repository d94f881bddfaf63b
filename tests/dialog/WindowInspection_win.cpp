/*
 * Reads a window's place, children and font, and keeps the calling thread's messages moving while
 * a test waits. PumpFor runs PumpUntil with a condition that stays false, so both share one loop.
 */
#include "WindowInspection_win.h"

#include "Application_win.h"

Placement PlacementOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
    // A null source window means screen coordinates. The rectangle is mapped as its two corner
    // points.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  }
  return Placement{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

LOGFONTA FontOf(HWND window) {
  LOGFONTA font = {};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (handle) GetObjectA(handle, sizeof font, &font);
  return font;
}

int TextWidthIn(HWND window, const std::string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  SIZE extent = {0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return extent.cx;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    ProcessMessages();
    if (done()) return true;
    // The condition is checked before the time, so even a bound of 0 pumps and asks once.
    if (GetTickCount() - start >= timeoutMs) return false;
    // Sleeps up to 10 ms, less if a message arrives, instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}
