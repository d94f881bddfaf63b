#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WindowText_win.h"

// Looking at windows from a test: their place, children and font (their class and text are in
// WindowText_win.h), and pumping the test thread's messages with a bound.

// The window's rectangle relative to its parent's client area (for a top-level window: on the
// screen), as left, top, width, height.
struct Placement {
  int left, top, width, height;
};
Placement PlacementOf(HWND window);
// The child windows of `parent` (not their children) in Z order, which for this program's
// windows is the order in which they were made.
std::vector<HWND> ChildrenOf(HWND parent);

// The font that the window uses (WM_GETFONT), as the program asked for it. Only meaningful in
// the process that owns the window: font handles belong to their process.
LOGFONTA FontOf(HWND window);
// Width of `text` in the window's font.
int TextWidthIn(HWND window, const std::string& text);

// Processes the thread's messages (the program's own pump) until `done` gives true or
// `timeoutMs` have passed; gives the last value of `done`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Processes the thread's messages for `ms`.
void PumpFor(DWORD ms);
