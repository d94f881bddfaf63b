#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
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

// The rectangle that `text` takes in the window's font when DrawText lays it out as a static
// control of the window's style does (SS_CENTER wraps at `width`), from 0, 0.
RECT DrawnTextRectIn(HWND window, const std::string& text, int width);

// What the screen shows of the window (frame included), as width * height values 0x00RRGGBB,
// row by row from the top.
struct ScreenImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
ScreenImage CaptureFromScreen(HWND window);

// Processes the thread's messages (the program's own pump) until `done` gives true or
// `timeoutMs` have passed; gives the last value of `done`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Processes the thread's messages for `ms`.
void PumpFor(DWORD ms);
