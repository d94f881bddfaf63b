#pragma once

#include <windows.h>

// Registers a window class of this layer in the program's module unless it is registered
// already. `background` is the brush of a system colour (COLOR_... + 1) or null.
void RegisterLayerClass(const char* name, WNDPROC procedure, HBRUSH background);

// The classes that this layer registers.
constexpr char FormClassName[] = "GuiForm";
constexpr char GradientStripClassName[] = "GuiGradientStrip";

// True when `window` is of the class `name` (registered by this layer).
bool IsOfLayerClass(HWND window, const char* name);
