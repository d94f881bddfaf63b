// The whole program: Uninstall.exe started as a process of its own, as an uninstaller starts it.
// Windows Sockets 2 comes before windows.h, which would bring the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "LoopbackListener_win.h"
#include "TypedInput_win.h"
#include "UninstallProgram_win.h"
#include "WindowInspection_win.h"

namespace {

constexpr DWORD DialogTimeoutMs = 15000;
// Closing may run the report (up to about 3 s for the reply, then the mail fallback).
constexpr DWORD CloseTimeoutMs = 15000;

const char Question[] = "Why have you made up your mind to remove ";

// Ends a run at once, the way the end of the logon does: no report.
void EndSession(ProgramRun& run, HWND form, const std::string& what) {
  PostMessageA(form, WM_ENDSESSION, TRUE, 0);
  DWORD code = 1;
  EXPECT_TRUE(run.WaitForExit(5000, code)) << what << ": still running 5 s after WM_ENDSESSION";
  EXPECT_EQ(code, 0u) << what;
}

TEST(Program, ShowsTheProductCodeOfItsCommandLine) {
  const struct {
    std::string arguments, productCode;
  } cases[] = {
      {"", ""},
      {" My_Product", "My Product"},
      {" My_Product_2", "My Product 2"},
      {" A__B", "A  B"},
      {" \"My Product\"", "My Product"},
      {" My\" \"Product", "My\" \"Product"},
      {" \"Velmora", "\"Velmora"},
      {" \"\" Next", "Next"},
      {" One Two", "One"},
      {" A&B", "A&B"},
  };
  for (const auto& c : cases) {
    ProgramRun run(UninstallCommand(c.arguments));
    ASSERT_TRUE(run.Started()) << c.arguments;
    HWND form = WaitForDialog(run, DialogTimeoutMs);
    ASSERT_NE(form, nullptr) << "arguments \"" << c.arguments << "\": no dialog within 15 s";
    EXPECT_EQ(TextOf(form), "Uninstall");
    EXPECT_EQ(TitleOfDialog(form), Question + c.productCode + "?")
        << "arguments \"" << c.arguments << "\"";
    EndSession(run, form, "arguments \"" + c.arguments + "\"");
  }
}

TEST(Program, ShowsTheProductCodeWhenItsOwnPathHasBlanks) {
  const std::string folder = TestProgramFolder() + "program folder with blanks\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "Uninstall Survey.exe";
  ASSERT_TRUE(CopyFileA((TestProgramFolder() + "Uninstall.exe").c_str(), copy.c_str(), FALSE));
  {
    ProgramRun run("\"" + copy + "\" Velmora_Pro");
    HWND form = WaitForDialog(run, DialogTimeoutMs);
    ASSERT_NE(form, nullptr) << "no dialog within 15 s";
    EXPECT_EQ(TitleOfDialog(form), std::string(Question) + "Velmora Pro?");
    EndSession(run, form, "a program path with blanks");
  }
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(Program, OpensAtItsPlaceWithTheCaretInTheEditBox) {
  ProgramRun run(UninstallCommand(" Velmora_Studio"));
  HWND form = WaitForDialog(run, DialogTimeoutMs);
  ASSERT_NE(form, nullptr) << "no dialog within 15 s";
  const Placement place = PlacementOf(form);
  EXPECT_EQ(place.left, 324);
  EXPECT_EQ(place.top, 199);
  EXPECT_EQ(place.width, 430);
  EXPECT_EQ(place.height, 328);
  EXPECT_EQ(GetWindowLongA(form, GWL_EXSTYLE), 257);

  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 5000) {
    if (GetGUIThreadInfo(run.ThreadId(), &info) && info.hwndFocus &&
        ClassOf(info.hwndFocus) == "Edit") {
      break;
    }
    Sleep(20);
  }
  EXPECT_EQ(ClassOf(info.hwndFocus), "Edit") << "the focus is not in the edit box";
  EndSession(run, form, "the placement run");
}

// The end of the logon ends the program at once, and no report goes out: a listener where the
// statistics server of the test build would be (127.0.0.1:8080) is never called.
TEST(Program, EndSessionEndsItAtOnceWithCodeZeroSendingNothing) {
  LoopbackListener listener(8080, 4);
  ASSERT_TRUE(listener.Listening()) << listener.Problem() << ": 127.0.0.1:8080 is taken";
  {
    ProgramRun run(UninstallCommand(" Velmora_Studio"));
    HWND form = WaitForDialog(run, DialogTimeoutMs);
    ASSERT_NE(form, nullptr) << "no dialog within 15 s";
    EndSession(run, form, "WM_ENDSESSION");
  }
  EXPECT_EQ(listener.Accept(500), INVALID_SOCKET) << "the program connected";
}

// A point of the title bar where the form reports its close box, found by asking the form.
bool FindCloseBox(HWND form, POINT& point) {
  RECT r;
  GetWindowRect(form, &r);
  for (int y = r.top + 2; y < r.top + 40; ++y) {
    for (int x = r.right - 2; x > r.right - 80; --x) {
      if (SendMessageA(form, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
        point = {x - 2, y + 2};
        return SendMessageA(form, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) == HTCLOSE;
      }
    }
  }
  return false;
}

struct CloseWay {
  const char* name;
  void (*act)(HWND form);
  bool hidesTheForm;
};

void ClickTheButton(HWND form) {
  for (HWND child : ChildrenOf(form)) {
    if (TextOf(child) == "Uninstall") {
      RECT r;
      GetWindowRect(child, &r);
      ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return;
    }
  }
  ADD_FAILURE() << "no button \"Uninstall\"";
}

void PressEnter(HWND) { TypeKeys({{VK_RETURN, true}, {VK_RETURN, false}}); }

void ClickTheCloseBox(HWND form) {
  POINT point;
  ASSERT_TRUE(FindCloseBox(form, point)) << "no close box on the title bar";
  ClickAt(point.x, point.y);
}

void PressAltF4(HWND) {
  TypeKeys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}});
}

TEST(Program, EveryWayOfClosingEndsWithCodeZero) {
  const CloseWay ways[] = {
      {"the button", &ClickTheButton, true},
      {"Enter", &PressEnter, true},
      {"the close box", &ClickTheCloseBox, false},
      {"Alt+F4", &PressAltF4, false},
  };
  for (const CloseWay& way : ways) {
    ProgramRun run(UninstallCommand(" Velmora_Studio"));
    HWND form = WaitForDialog(run, DialogTimeoutMs);
    ASSERT_NE(form, nullptr) << way.name << ": no dialog within 15 s";
    SetForegroundWindow(form);
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != form && GetTickCount() - start < 5000) Sleep(20);
    ASSERT_EQ(GetForegroundWindow(), form) << way.name << ": the dialog is not in front";
    Sleep(100);
    way.act(form);
    if (way.hidesTheForm) {
      const DWORD clicked = GetTickCount();
      while (IsWindow(form) && IsWindowVisible(form) && GetTickCount() - clicked < 5000) Sleep(10);
      EXPECT_FALSE(IsWindow(form) && IsWindowVisible(form)) << way.name << ": the form stays shown";
    }
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(CloseTimeoutMs, code)) << way.name << ": still running after 15 s";
    EXPECT_EQ(code, 0u) << way.name;
  }
}

// Nothing of the provisional Windows-1251 captions shows in the running program.
TEST(Program, ShowsOnlyEnglishTexts) {
  ProgramRun run(UninstallCommand(" Velmora_Studio"));
  HWND form = WaitForDialog(run, DialogTimeoutMs);
  ASSERT_NE(form, nullptr) << "no dialog within 15 s";
  std::vector<HWND> all = {form};
  for (size_t i = 0; i < all.size(); ++i) {
    for (HWND child : ChildrenOf(all[i])) all.push_back(child);
  }
  EXPECT_EQ(all.size(), 14u);
  for (HWND window : all) {
    for (char c : TextOf(window)) {
      EXPECT_LT(static_cast<unsigned char>(c), 0x80)
          << ClassOf(window) << " \"" << TextOf(window) << "\"";
    }
  }
  EndSession(run, form, "the text run");
}

}  // namespace
