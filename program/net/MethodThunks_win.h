#pragma once

// Hidden windows whose messages are handled by a method of an object, without a table from
// window handle to object: each window's procedure is a small piece of executable code, a
// MethodThunk, bound to one WindowMethod. Everything here runs on the one GUI thread; the thunk
// pool is process-wide and unlocked.

#include <windows.h>

#include <cstdint>

// What a window method receives. The method reports its answer in result, which is 0 when the
// method does not set it. The window handle is not part of it: a method knows its window through
// its own object.
struct WindowMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

using WindowMethodFunction = void (*)(void* object, WindowMessage& message);

// A function and the object it is called for; unassigned while Function is null.
struct WindowMethod {
  WindowMethodFunction Function = nullptr;
  void* Object = nullptr;

  bool Assigned() const { return Function != nullptr; }
};

// Binds a free MethodThunk of the pool to method and returns its address, usable as a window
// procedure until it is given back with ReleaseMethodThunk. Gives null when no executable page
// can be had.
WNDPROC CreateMethodThunk(const WindowMethod& method);

// Gives a thunk back to the pool. A null address, and any release while no thunk is in use, are
// ignored. When the last thunk in use is given back, every page of the pool is released.
void ReleaseMethodThunk(WNDPROC thunk);

// Creates a hidden (never shown) window of class "KOLFakeUtilWindow", registering the class with
// DefWindowProcA when it is missing or registered with another procedure. When method is
// assigned (and a thunk can be had), every message after creation goes to the method; otherwise
// the window keeps DefWindowProcA. Returns 0 when the window cannot be created.
HWND CreateUtilityWindow(const WindowMethod& method);

// Destroys the window (messages sent during destruction still reach its method) and gives its
// thunk back, if it has one.
void DestroyUtilityWindow(HWND window);

// The owner of one utility window. Releasing it (delete) destroys the window.
struct SocketWindow {
  explicit SocketWindow(HWND handle) : Handle(handle) {}
  ~SocketWindow() { DestroyUtilityWindow(Handle); }
  SocketWindow(const SocketWindow&) = delete;
  SocketWindow& operator=(const SocketWindow&) = delete;

  HWND Handle;
};

// A new SocketWindow whose window is CreateUtilityWindow(method); the caller owns it.
SocketWindow* NewSocketWindow(const WindowMethod& method);
