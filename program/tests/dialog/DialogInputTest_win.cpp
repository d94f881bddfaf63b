// What the dialog does with input: clicks, Enter, Escape, closing, hit-testing. The dialog is made
// in the test process; input arrives as posted messages through the program's own pump.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Application_win.h"
#include "DialogFixture_win.h"
#include "TypedInput_win.h"
#include "WindowInspection_win.h"

namespace {

// Stands in for the report: records each close request that reaches the close handler.
struct CloseRecord {
  int calls = 0;
  bool permittedOnEntry = false;
  bool formVisible = false;
  Control* sender = nullptr;
  bool refuse = false;
};

void RecordClose(void* object, Control* sender, bool& permitted) {
  auto* record = static_cast<CloseRecord*>(object);
  ++record->calls;
  record->permittedOnEntry = permitted;
  record->formVisible = sender && IsWindowVisible(sender->Handle());
  record->sender = sender;
  if (record->refuse) permitted = false;
}

class DialogInput : public DialogFixture {
 protected:
  void OpenShown() {
    ASSERT_TRUE(Open("Velmora Studio"));
    dialog_->Form->SetCloseHandler(CloseHandler{&RecordClose, &closes_});
    Show();
  }

  void PostKey(HWND target, WPARAM key) {
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  }

  void PostClick(HWND target) {
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }

  // Expects the state after the button's click: hidden, disabled, the close handled and the quit
  // message taken.
  void ExpectClosedByTheButton(const std::string& how) {
    const bool ended = PumpUntil([] { return ApplicationTerminated(); }, 3000);
    EXPECT_TRUE(ended) << how << ": no quit message within 3 s";
    EXPECT_FALSE(IsWindowVisible(FormWindow())) << how;
    EXPECT_FALSE(IsWindowEnabled(dialog_->UninstallButton->Handle())) << how;
    EXPECT_EQ(closes_.calls, 1) << how;
    EXPECT_TRUE(closes_.permittedOnEntry) << how;
    EXPECT_FALSE(closes_.formVisible) << how << ": the form is hidden before the close";
    EXPECT_EQ(closes_.sender, dialog_->Form) << how;
  }

  void ExpectUntouched(const std::string& how) {
    PumpFor(300);
    EXPECT_FALSE(ApplicationTerminated()) << how;
    EXPECT_TRUE(IsWindowVisible(FormWindow())) << how;
    EXPECT_TRUE(IsWindowEnabled(dialog_->UninstallButton->Handle())) << how;
    EXPECT_EQ(closes_.calls, 0) << how;
    EXPECT_EQ(CheckedCount(), 1) << how;
    EXPECT_EQ(SendMessageA(Radio(6), BM_GETCHECK, 0, 0), BST_CHECKED) << how;
  }

  CloseRecord closes_;
};

TEST_F(DialogInput, ClickingASecondReasonLeavesExactlyOneChecked) {
  OpenShown();
  for (int chosen : {1, 4, 0, 6}) {
    PostClick(Radio(chosen));
    const bool checked = PumpUntil(
        [&] { return SendMessageA(Radio(chosen), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 2000);
    EXPECT_TRUE(checked) << "reason " << chosen << " not checked by its click";
    EXPECT_EQ(CheckedCount(), 1) << "after clicking reason " << chosen;
  }
  EXPECT_EQ(closes_.calls, 0);
}

// Typed characters reach the edit box (the pump translates keys); choosing a reason afterwards
// leaves the text and the edit box as they are.
TEST_F(DialogInput, TypingThenChoosingAReasonKeepsTheText) {
  OpenShown();
  HWND edit = dialog_->OtherReasonEdit->Handle();
  ASSERT_EQ(GetFocus(), edit);
  for (WPARAM key : {WPARAM{'A'}, WPARAM{'B'}, WPARAM{'1'}}) PostKey(edit, key);
  EXPECT_TRUE(PumpUntil([&] { return TextOf(edit).size() == 3; }, 2000)) << TextOf(edit);
  EXPECT_EQ(TextOf(edit), "ab1");
  PostClick(Radio(3));
  PumpUntil([&] { return SendMessageA(Radio(3), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 2000);
  EXPECT_EQ(TextOf(edit), "ab1");
  EXPECT_TRUE(IsWindowEnabled(edit));
  EXPECT_EQ(CheckedCount(), 1);
}

TEST_F(DialogInput, TheButtonHidesDisablesAndCloses) {
  OpenShown();
  PostClick(dialog_->UninstallButton->Handle());
  ExpectClosedByTheButton("a click on the button");
}

TEST_F(DialogInput, EnterClicksTheButtonFromTheEditBoxTheButtonOrNowhere) {
  const char* const places[] = {"edit box", "button", "no control", "the form itself"};
  for (const char* place : places) {
    closes_ = CloseRecord();
    OpenShown();
    HWND focus = nullptr;
    if (std::string(place) == "edit box") focus = dialog_->OtherReasonEdit->Handle();
    if (std::string(place) == "button") focus = dialog_->UninstallButton->Handle();
    if (std::string(place) == "the form itself") focus = FormWindow();
    SetFocus(focus);
    // With no focus, key messages go to the active window.
    PostKey(focus ? focus : FormWindow(), VK_RETURN);
    ExpectClosedByTheButton(std::string("Enter with the focus on ") + place);
    EXPECT_EQ(TextOf(dialog_->OtherReasonEdit->Handle()), "") << place;
    TearDown();
  }
}

// The same with keys typed on the keyboard (the system's input queue), which is how a key with
// no control focused arrives at the active window: as a system key.
TEST_F(DialogInput, TypedEnterClicksTheButtonFromTheEditBoxTheButtonOrNowhere) {
  const char* const places[] = {"edit box", "button", "no control"};
  for (const char* place : places) {
    closes_ = CloseRecord();
    OpenShown();
    ASSERT_EQ(GetForegroundWindow(), FormWindow()) << "the dialog is not in front";
    HWND focus = nullptr;
    if (std::string(place) == "edit box") focus = dialog_->OtherReasonEdit->Handle();
    if (std::string(place) == "button") focus = dialog_->UninstallButton->Handle();
    SetFocus(focus);
    ASSERT_EQ(GetFocus(), focus) << place;
    TypeKeys({{VK_RETURN, true}, {VK_RETURN, false}});
    ExpectClosedByTheButton(std::string("typed Enter with the focus on ") + place);
    TearDown();
  }
}

TEST_F(DialogInput, TypedEnterOnARadioButtonAndAltEnterDoNothing) {
  OpenShown();
  ASSERT_EQ(GetForegroundWindow(), FormWindow()) << "the dialog is not in front";
  SetFocus(Radio(1));
  TypeKeys({{VK_RETURN, true}, {VK_RETURN, false}});
  ExpectUntouched("typed Enter on a radio button");
  SetFocus(nullptr);
  // Alt+Enter with no control focused: a system key with Alt held, not Enter.
  PostMessageA(FormWindow(), WM_SYSKEYDOWN, VK_RETURN, static_cast<LPARAM>(1u | 1u << 29));
  PostMessageA(FormWindow(), WM_SYSKEYUP, VK_RETURN, static_cast<LPARAM>(0xE0000001u));
  ExpectUntouched("Alt+Enter with no control focused");
}

TEST_F(DialogInput, EnterOnARadioButtonDoesNothing) {
  OpenShown();
  SetFocus(Radio(2));
  ASSERT_EQ(GetFocus(), Radio(2));
  PostKey(Radio(2), VK_RETURN);
  ExpectUntouched("Enter on a radio button");
}

TEST_F(DialogInput, EnterOnADisabledOrHiddenButtonIsNotTaken) {
  OpenShown();
  dialog_->UninstallButton->SetEnabled(false);
  PostKey(dialog_->OtherReasonEdit->Handle(), VK_RETURN);
  PumpFor(300);
  EXPECT_EQ(closes_.calls, 0) << "a disabled button";
  dialog_->UninstallButton->SetEnabled(true);
  dialog_->UninstallButton->Hide();
  PostKey(dialog_->OtherReasonEdit->Handle(), VK_RETURN);
  PumpFor(300);
  EXPECT_EQ(closes_.calls, 0) << "a hidden button";
  EXPECT_TRUE(IsWindowVisible(FormWindow()));
}

TEST_F(DialogInput, EscapeDoesNothingAnywhere) {
  OpenShown();
  const HWND places[] = {dialog_->OtherReasonEdit->Handle(), dialog_->UninstallButton->Handle(),
                         Radio(6), FormWindow()};
  for (HWND place : places) {
    SetFocus(place);
    PostKey(place, VK_ESCAPE);
    ExpectUntouched("Escape on " + ClassOf(place));
  }
}

// Tab and Shift+Tab go round the edit box, the chosen reason and the button; the arrow keys
// choose among the reasons. None of it closes the dialog or types into the edit box.
TEST_F(DialogInput, TabAndTheArrowKeysMoveThroughTheDialog) {
  OpenShown();
  ASSERT_EQ(GetForegroundWindow(), FormWindow()) << "the dialog is not in front";
  HWND edit = dialog_->OtherReasonEdit->Handle();
  HWND button = dialog_->UninstallButton->Handle();
  ASSERT_EQ(GetFocus(), edit);
  const struct {
    const char* keys;
    std::initializer_list<std::pair<WORD, bool>> input;
    HWND focus;
  } steps[] = {
      {"Tab", {{VK_TAB, true}, {VK_TAB, false}}, Radio(6)},
      {"Tab", {{VK_TAB, true}, {VK_TAB, false}}, button},
      {"Tab", {{VK_TAB, true}, {VK_TAB, false}}, edit},
      {"Shift+Tab", {{VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_SHIFT, false}}, button},
      {"Shift+Tab",
       {{VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_SHIFT, false}},
       Radio(6)},
      {"Down", {{VK_DOWN, true}, {VK_DOWN, false}}, Radio(0)},
      {"Right", {{VK_RIGHT, true}, {VK_RIGHT, false}}, Radio(1)},
      {"Up", {{VK_UP, true}, {VK_UP, false}}, Radio(0)},
      {"Left", {{VK_LEFT, true}, {VK_LEFT, false}}, Radio(6)},
      {"Up", {{VK_UP, true}, {VK_UP, false}}, Radio(5)},
      {"Shift+Tab", {{VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}, {VK_SHIFT, false}}, edit},
      {"Tab", {{VK_TAB, true}, {VK_TAB, false}}, Radio(5)},
  };
  int step = 0;
  for (const auto& s : steps) {
    TypeKeys(s.input);
    const bool moved = PumpUntil([&] { return GetFocus() == s.focus; }, 2000);
    EXPECT_TRUE(moved) << "step " << step << " (" << s.keys << "): the focus is on "
                       << ClassOf(GetFocus()) << " \"" << TextOf(GetFocus()) << "\"";
    EXPECT_EQ(CheckedCount(), 1) << "step " << step;
    ++step;
  }
  EXPECT_EQ(SendMessageA(Radio(5), BM_GETCHECK, 0, 0), BST_CHECKED) << "the arrows chose";
  PumpFor(100);
  EXPECT_EQ(TextOf(edit), "") << "no tab typed into the edit box";
  EXPECT_EQ(closes_.calls, 0);
  EXPECT_TRUE(IsWindowVisible(FormWindow()));
}

TEST_F(DialogInput, TheCloseBoxCallsTheHandlerOnceWithTheFormVisible) {
  OpenShown();
  PostMessageA(FormWindow(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([] { return ApplicationTerminated(); }, 3000)) << "no quit within 3 s";
  EXPECT_EQ(closes_.calls, 1);
  EXPECT_TRUE(closes_.permittedOnEntry);
  EXPECT_TRUE(closes_.formVisible) << "a close by the close box leaves the form shown";
  EXPECT_TRUE(IsWindow(FormWindow())) << "the main form is not destroyed by its close";
  EXPECT_EQ(dialog_->Form->GetCloseHandler().function, nullptr) << "removed once permitted";

  PostMessageA(FormWindow(), WM_CLOSE, 0, 0);
  PumpFor(200);
  EXPECT_EQ(closes_.calls, 1) << "a later close request calls nothing";
}

TEST_F(DialogInput, ARefusedCloseKeepsTheDialogAndItsHandler) {
  OpenShown();
  closes_.refuse = true;
  PostMessageA(FormWindow(), WM_CLOSE, 0, 0);
  PumpUntil([this] { return closes_.calls == 1; }, 2000);
  PumpFor(200);
  EXPECT_EQ(closes_.calls, 1);
  EXPECT_FALSE(ApplicationTerminated());
  EXPECT_TRUE(IsWindowVisible(FormWindow()));
  EXPECT_EQ(dialog_->Form->GetCloseHandler().function, &RecordClose);
}

TEST_F(DialogInput, TheBorderIsNotForSizing) {
  OpenShown();
  RECT r;
  GetWindowRect(FormWindow(), &r);
  const int midX = (r.left + r.right) / 2;
  const int midY = (r.top + r.bottom) / 2;
  const struct {
    const char* where;
    int x, y;
    LRESULT hit;
  } cases[] = {
      {"left edge", r.left + 1, midY, HTBORDER},
      {"right edge", r.right - 2, midY, HTBORDER},
      {"top edge", midX, r.top + 1, HTBORDER},
      {"bottom edge", midX, r.bottom - 2, HTBORDER},
      {"top-left corner", r.left + 1, r.top + 1, HTBORDER},
      {"top-right corner", r.right - 2, r.top + 1, HTBORDER},
      {"bottom-left corner", r.left + 1, r.bottom - 2, HTBORDER},
      {"bottom-right corner", r.right - 2, r.bottom - 2, HTBORDER},
      {"title bar", midX, r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2,
       HTCAPTION},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SendMessageA(FormWindow(), WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.where;
  }

  MINMAXINFO info = {};
  SendMessageA(FormWindow(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 430);
  EXPECT_EQ(info.ptMinTrackSize.y, 328);
  EXPECT_EQ(info.ptMaxTrackSize.x, 430);
  EXPECT_EQ(info.ptMaxTrackSize.y, 328);
}

TEST_F(DialogInput, AnEndSessionThatIsCancelledChangesNothing) {
  OpenShown();
  SendMessageA(FormWindow(), WM_ENDSESSION, FALSE, 0);
  ExpectUntouched("WM_ENDSESSION with a zero first parameter");
}

// The application loop as the program runs it: the form is shown, the close posted before the
// loop starts ends it, and the loop destroys the form with its dialog.
UINT_PTR safetyTimer = 0;
void CALLBACK QuitAfterTimeout(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

TEST_F(DialogInput, TheApplicationLoopShowsRunsAndDestroys) {
  ASSERT_TRUE(Open("Velmora Studio"));
  dialog_->Form->SetCloseHandler(CloseHandler{&RecordClose, &closes_});
  PostMessageA(FormWindow(), WM_CLOSE, 0, 0);
  safetyTimer = SetTimer(nullptr, 0, 10000, &QuitAfterTimeout);
  RunApplication();
  KillTimer(nullptr, safetyTimer);
  EXPECT_EQ(closes_.calls, 1) << "the loop ended without the close (the 10 s safety quit?)";
  EXPECT_TRUE(closes_.formVisible) << "the loop shows the form first";
  EXPECT_FALSE(IsWindow(formWindow_)) << "the loop destroys the main form at its end";
  EXPECT_EQ(MainForm(), nullptr);
}

}  // namespace
