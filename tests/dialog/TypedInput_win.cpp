#include "TypedInput_win.h"

void TypeKeys(const std::vector<std::pair<WORD, bool>>& keys) {
  std::vector<INPUT> inputs;
  for (const auto& key : keys) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key.first;
    input.ki.dwFlags = key.second ? 0 : KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

namespace {

// The absolute coordinate (0 to 65535 across the screen) that the system turns back into
// `pixel`: it takes coordinate * size / 65536, rounded down, so the quotient is rounded up here.
LONG AbsoluteCoordinate(int pixel, int screenSize) {
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screenSize - 1) / screenSize);
}

}  // namespace

void ClickAt(int x, int y) {
  // Each event carries the point itself instead of relying on where SetCursorPos left the
  // cursor: under Wine the program whose window has just been mapped may still have the X
  // server's entry notice of that window to handle, and handling it moves the cursor back to
  // where the X pointer was, so that a click sent after SetCursorPos lands there instead.
  const LONG absoluteX = AbsoluteCoordinate(x, GetSystemMetrics(SM_CXSCREEN));
  const LONG absoluteY = AbsoluteCoordinate(y, GetSystemMetrics(SM_CYSCREEN));
  const DWORD buttons[] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  INPUT inputs[3] = {};
  for (int i = 0; i < 3; ++i) {
    inputs[i].type = INPUT_MOUSE;
    inputs[i].mi.dx = absoluteX;
    inputs[i].mi.dy = absoluteY;
    inputs[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons[i];
  }
  SendInput(3, inputs, sizeof(INPUT));
}
