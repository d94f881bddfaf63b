#pragma once

#include <windows.h>

#include <string>

// The window's class name.
std::string ClassOf(HWND window);
// The window text, read with WM_GETTEXT (also across processes) with a bounded wait.
std::string TextOf(HWND window);
