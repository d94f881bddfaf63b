#pragma once

#include <windows.h>

#include <utility>
#include <vector>

// Input as the user gives it: keys and clicks through the system's input queue, to the window in
// front (so the tests that use it run one at a time).

// Each key as (virtual key, pressed): true presses it, false lets it go.
void TypeKeys(const std::vector<std::pair<WORD, bool>>& keys);
// Moves the mouse to the screen point and clicks the left button there.
void ClickAt(int x, int y);
