#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ThunkPageLog_win.h"
#include "MethodThunks_win.h"

namespace {

const char ClassName[] = "KOLFakeUtilWindow";

struct Seen {
  std::vector<UINT> messages;
};

void Record(void* object, WindowMessage& message) {
  static_cast<Seen*>(object)->messages.push_back(message.msg);
  if (message.msg == WM_USER) message.result = 77;
}

WindowMethod RecordingMethod(Seen* seen) {
  WindowMethod method;
  method.Function = &Record;
  method.Object = seen;
  return method;
}

WNDPROC ProcedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

LRESULT CALLBACK ForeignProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, msg, wParam, lParam);
}

// Registers the class the way another part of the process might have: with a procedure of its
// own choice and a mark (window extra bytes) that shows whether it was registered again.
void RegisterClassBeforehand(WNDPROC procedure) {
  UnregisterClassA(ClassName, GetModuleHandleA(nullptr));
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.cbWndExtra = 16;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = ClassName;
  ASSERT_NE(RegisterClassA(&windowClass), 0);
}

WNDCLASSA RegisteredClass() {
  WNDCLASSA found{};
  EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), ClassName, &found))
      << "the class is registered";
  return found;
}

TEST(UtilityWindow, IsAHiddenToolWindowOfItsClass) {
  Seen seen;
  HWND window = CreateUtilityWindow(RecordingMethod(&seen));
  ASSERT_NE(window, nullptr);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  EXPECT_STREQ(className, ClassName);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)) & WS_POPUP,
            static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(GetParent(window), nullptr);
  const WNDCLASSA found = RegisteredClass();
  EXPECT_EQ(found.lpfnWndProc, &DefWindowProcA);
  EXPECT_EQ(found.cbWndExtra, 0);
  DestroyUtilityWindow(window);
  EXPECT_FALSE(IsWindow(window));
}

TEST(UtilityWindow, MessagesGoToTheMethodUntilTheWindowIsGone) {
  Seen seen;
  HWND window = CreateUtilityWindow(RecordingMethod(&seen));
  EXPECT_TRUE(seen.messages.empty()) << "messages of the creation go to DefWindowProcA";
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 77);
  EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 0) << "result left alone";
  DestroyUtilityWindow(window);
  ASSERT_GE(seen.messages.size(), 3u);
  EXPECT_EQ(seen.messages[0], static_cast<UINT>(WM_USER));
  EXPECT_EQ(seen.messages[1], static_cast<UINT>(WM_USER + 1));
  EXPECT_NE(std::find(seen.messages.begin(), seen.messages.end(), WM_DESTROY), seen.messages.end())
      << "the destruction's messages reach the method";
}

TEST(UtilityWindow, TheClassIsRegisteredOnceAndReusedWhenItUsesDefWindowProc) {
  RegisterClassBeforehand(&DefWindowProcA);
  Seen seen;
  HWND first = CreateUtilityWindow(RecordingMethod(&seen));
  HWND second = CreateUtilityWindow(RecordingMethod(&seen));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(RegisteredClass().cbWndExtra, 16) << "the class found was kept";
  DestroyUtilityWindow(first);
  DestroyUtilityWindow(second);
}

TEST(UtilityWindow, AClassWithAnotherProcedureIsRegisteredAgain) {
  RegisterClassBeforehand(&ForeignProcedure);
  HWND window = CreateUtilityWindow(WindowMethod{});
  ASSERT_NE(window, nullptr);
  const WNDCLASSA found = RegisteredClass();
  EXPECT_EQ(found.lpfnWndProc, &DefWindowProcA);
  EXPECT_EQ(found.cbWndExtra, 0);
  EXPECT_EQ(ProcedureOf(window), &DefWindowProcA);
  DestroyUtilityWindow(window);
}

TEST(UtilityWindow, AnUnassignedMethodKeepsDefWindowProcAndReleasesNoThunk) {
  ThunkPageLog log;
  Seen seen;
  WNDPROC inUse = CreateMethodThunk(RecordingMethod(&seen));
  ASSERT_EQ(log.Allocated.size(), 1u);

  HWND window = CreateUtilityWindow(WindowMethod{});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ProcedureOf(window), &DefWindowProcA);
  SetWindowTextA(window, "hello");
  EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 5) << "DefWindowProcA answers";
  DestroyUtilityWindow(window);

  EXPECT_TRUE(log.Released.empty());
  WNDPROC next = CreateMethodThunk(RecordingMethod(&seen));
  EXPECT_EQ(
      reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(next)) - log.Allocated[0],
      1297)
      << "the pool still counts one thunk in use and hands out the next";
  ReleaseMethodThunk(next);
  ReleaseMethodThunk(inUse);
  EXPECT_EQ(log.Released.size(), 1u);
}

TEST(UtilityWindow, WithoutAThunkTheWindowKeepsDefWindowProc) {
  ThunkPageLog log;
  log.Refuse = true;
  Seen seen;
  HWND window = CreateUtilityWindow(RecordingMethod(&seen));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ProcedureOf(window), &DefWindowProcA);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  EXPECT_TRUE(seen.messages.empty());
  DestroyUtilityWindow(window);
  EXPECT_TRUE(log.Released.empty());
}

TEST(UtilityWindow, ReleasingASocketWindowDestroysItsWindowAndGivesItsThunkBack) {
  ThunkPageLog log;
  Seen seen;
  SocketWindow* socketWindow = NewSocketWindow(RecordingMethod(&seen));
  HWND window = socketWindow->Handle;
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 77);
  ASSERT_EQ(log.Allocated.size(), 1u);
  delete socketWindow;
  EXPECT_FALSE(IsWindow(window));
  ASSERT_EQ(log.Released.size(), 1u) << "the only thunk was given back, and with it the page";
}

}  // namespace
