#include "WindowClass_win.h"

#include <cstring>

void RegisterLayerClass(const char* name, WNDPROC procedure, HBRUSH background) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA existing;
  if (GetClassInfoA(module, name, &existing)) return;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

bool IsOfLayerClass(HWND window, const char* name) {
  char className[64];
  const int length = GetClassNameA(window, className, sizeof className);
  return length > 0 && std::strcmp(className, name) == 0;
}
