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
  // Each event carries the point itself. Under Wine, SetCursorPos moves the X pointer, and the
  // cursor reaches the point only once the X server's notice of that move has been handled, a
  // few milliseconds later and much later on a loaded machine (GetCursorPos right after it still
  // gives the old place); button events without a point of their own land where it was.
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
