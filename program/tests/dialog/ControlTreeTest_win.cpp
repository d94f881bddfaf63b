// The survey dialog's windows as the program builds them, inspected in the test process (fonts
// can only be read there).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Application_win.h"
#include "DialogFixture_win.h"
#include "SurveyTexts.h"
#include "WindowInspection_win.h"

namespace {

const char ProvisionalTitle[] =
    "\xCF\xEE\xF7\xE5\xEC\xF3 \xE2\xFB \xF0\xE5\xF8\xE8\xEB\xE8 \xF3\xE4\xE0\xEB\xE8\xF2\xFC "
    "Velmora?";
const char ProvisionalQuestion[] = "\xC2\xEE\xEF\xF0\xEE\xF1:";
const char ProvisionalButton[] = "\xD3\xE4\xE0\xEB\xE8\xF2\xFC";

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)); }

void ExpectPlacement(HWND window, Placement expected, const std::string& name) {
  const Placement got = PlacementOf(window);
  EXPECT_EQ(got.left, expected.left) << name;
  EXPECT_EQ(got.top, expected.top) << name;
  EXPECT_EQ(got.width, expected.width) << name;
  EXPECT_EQ(got.height, expected.height) << name;
}

void ExpectFont(HWND window, bool bold, const std::string& name) {
  const LOGFONTA font = FontOf(window);
  EXPECT_STREQ(font.lfFaceName, "Tahoma") << name;
  EXPECT_EQ(font.lfHeight, -11) << name;
  EXPECT_EQ(font.lfWeight, bold ? FW_BOLD : FW_NORMAL) << name;
}

class ControlTree : public DialogFixture {};

TEST_F(ControlTree, Form) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND form = FormWindow();
  EXPECT_EQ(MainForm(), dialog_->Form);
  EXPECT_EQ(ClassOf(form), "GuiForm");
  EXPECT_EQ(GetParent(form), nullptr);
  EXPECT_EQ(TextOf(form), "Uninstall");
  ExpectPlacement(form, {324, 199, 430, 328}, "form");
  EXPECT_FALSE(IsWindowVisible(form)) << "the form is shown only by the application loop";

  const DWORD style = StyleOf(form);
  const DWORD wanted[] = {WS_POPUP,      WS_CAPTION,      WS_SYSMENU,
                          WS_THICKFRAME, WS_CLIPSIBLINGS, WS_CLIPCHILDREN};
  for (DWORD bit : wanted) EXPECT_EQ(style & bit, bit) << std::hex << "style bit " << bit;
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
  EXPECT_EQ(ExStyleOf(form), 257u);
  ExpectFont(form, false, "form");
}

TEST_F(ControlTree, ChildrenOfTheFormInCreationOrder) {
  ASSERT_TRUE(Open("Velmora Studio"));
  const std::vector<HWND> expected = {dialog_->TitleLabel->Handle(), dialog_->HeaderStrip->Handle(),
                                      dialog_->ReasonGroup->Handle(),
                                      dialog_->UninstallButton->Handle()};
  EXPECT_EQ(ChildrenOf(FormWindow()), expected);
  EXPECT_EQ(ChildrenOf(dialog_->HeaderStrip->Handle()),
            std::vector<HWND>{dialog_->QuestionLabel->Handle()});
}

TEST_F(ControlTree, HeaderStripAndQuestionLabel) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND strip = dialog_->HeaderStrip->Handle();
  EXPECT_EQ(ClassOf(strip), "GuiGradientStrip");
  EXPECT_EQ(GetParent(strip), FormWindow());
  ExpectPlacement(strip, {4, 8, 412, 20}, "strip");
  EXPECT_EQ(StyleOf(strip) & (WS_TABSTOP | WS_BORDER | WS_DLGFRAME), 0u);
  EXPECT_EQ(ExStyleOf(strip) & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE), 0u);
  EXPECT_EQ(TextOf(strip), "");

  HWND question = dialog_->QuestionLabel->Handle();
  EXPECT_EQ(ClassOf(question), "Static");
  EXPECT_EQ(GetParent(question), strip);
  ExpectPlacement(question, {8, 3, 64, 22}, "question label");
  EXPECT_EQ(StyleOf(question) & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP));
  EXPECT_EQ(StyleOf(question) & SS_NOPREFIX, static_cast<DWORD>(SS_NOPREFIX));
  EXPECT_EQ(TextOf(question), "Question:");
  ExpectFont(question, true, "question label");
}

TEST_F(ControlTree, TitleLabel) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND title = dialog_->TitleLabel->Handle();
  EXPECT_EQ(ClassOf(title), "Static");
  EXPECT_EQ(GetParent(title), FormWindow());
  EXPECT_EQ(StyleOf(title) & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP));
  EXPECT_EQ(StyleOf(title) & SS_NOPREFIX, static_cast<DWORD>(SS_NOPREFIX));
  EXPECT_EQ(TextOf(title), "Why have you made up your mind to remove Velmora Studio?");
  ExpectFont(title, true, "title label");
  EXPECT_EQ(PlacementOf(title).top, 36);
}

// A title that fits on one line fits its text and stands centred by the rule, whatever its width.
TEST_F(ControlTree, TitleCentredForEveryProductCode) {
  const std::string codes[] = {"Velmora Studio", "", "A & B", "X", "Velmora Studio Pro 2027"};
  for (const std::string& code : codes) {
    ASSERT_TRUE(Open(code)) << code;
    HWND title = dialog_->TitleLabel->Handle();
    const std::string text = "Why have you made up your mind to remove " + code + "?";
    EXPECT_EQ(TextOf(title), text);
    RECT client;
    GetClientRect(FormWindow(), &client);
    const Placement got = PlacementOf(title);
    EXPECT_EQ(got.width, TextWidthIn(title, text)) << "code \"" << code << "\"";
    EXPECT_EQ(got.left, client.right / 2 - got.width / 2) << "code \"" << code << "\"";
    EXPECT_EQ(got.top, 36) << "code \"" << code << "\"";
    EXPECT_EQ(StyleOf(title) & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP));
    TearDown();
  }
}

// A product code of `length` bytes that ends in a version: words with blanks, or one word (an
// argument's "_" stays a blank only on the command line; here the code is taken as it is).
std::string ProductCodeOfLength(std::size_t length, bool blanks) {
  const std::string version = blanks ? " 2027" : "_2027";
  const std::string words = blanks ? "Velmora Studio Professional Suite " : "VelmoraStudioPro";
  std::string code;
  while (code.size() + version.size() < length) code += words[code.size() % words.size()];
  return length < version.size() ? code : code + version;
}

struct TitleCase {
  std::size_t length;
  bool blanks;
};

const TitleCase TitleCases[] = {
    {0, true},     {14, true},    {20, false}, {31, true},   {32, true},   {32, false},
    {40, true},    {48, false},   {60, true},  {60, false},  {64, true},   {80, true},
    {100, false},  {120, true},   {255, true}, {255, false}, {1000, true}, {8191, false},
    {20000, true}, {32766, true},  // the command line's limit, less the program's name
};

// For every length up to the command line's limit the question stays readable: its text fits the
// control (DrawText in the control's own font and style, against its client rectangle: no line is
// cut, there are at most two), the control lies inside the form between the strip and the group,
// and the start of the product code and its version are shown.
TEST_F(ControlTree, TitleReadableForEveryProductCodeLength) {
  for (const TitleCase& c : TitleCases) {
    const std::string code = ProductCodeOfLength(c.length, c.blanks);
    SCOPED_TRACE("length " + std::to_string(c.length) + (c.blanks ? " with blanks" : " one word"));
    ASSERT_TRUE(Open(code));
    HWND title = dialog_->TitleLabel->Handle();
    const std::string text = TextOf(title);
    RECT client;
    GetClientRect(title, &client);
    const RECT drawn = DrawnTextRectIn(title, text, client.right);
    EXPECT_LE(drawn.right, client.right) << text;
    EXPECT_LE(drawn.bottom, client.bottom)
        << "the text needs more lines than the control: " << text;
    TEXTMETRICA metrics;
    HDC dc = GetDC(title);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(title, WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(title, dc);
    EXPECT_LE(drawn.bottom, 2 * metrics.tmHeight) << "more than two lines: " << text;

    RECT form;
    GetClientRect(FormWindow(), &form);
    const Placement got = PlacementOf(title);
    EXPECT_GE(got.left, 0);
    EXPECT_LE(got.left + got.width, form.right);
    EXPECT_GE(got.top, PlacementOf(dialog_->HeaderStrip->Handle()).top + 20) << "over the strip";
    EXPECT_LE(got.top + got.height, PlacementOf(dialog_->ReasonGroup->Handle()).top)
        << "over the group";

    // The lines joined again at the blank where they were broken.
    std::string joined = text;
    const std::size_t lineEnd = joined.find("\r\n");
    if (lineEnd != std::string::npos) joined.replace(lineEnd, 2, " ");
    const std::string start = code.substr(0, std::min<std::size_t>(code.size(), 12));
    const std::string end = code.substr(code.size() - std::min<std::size_t>(code.size(), 5)) + "?";
    EXPECT_NE(joined.find("remove " + start), std::string::npos) << text;
    ASSERT_GE(joined.size(), end.size());
    EXPECT_EQ(joined.compare(joined.size() - end.size(), end.size(), end), 0) << text;
    if (joined.find("...") == std::string::npos) {
      EXPECT_EQ(joined, TitleText(code)) << "wrapped, nothing left out";
    } else {
      EXPECT_GT(TextWidthIn(title, code + "?"), client.right)
          << "shortened, though the code would have fitted a line of its own: " << text;
    }
    TearDown();
  }
}

TEST_F(ControlTree, ReasonGroupHoldsTheEditBoxFirstThenTheSevenButtons) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND group = dialog_->ReasonGroup->Handle();
  EXPECT_EQ(ClassOf(group), "Button");
  EXPECT_EQ(GetParent(group), FormWindow());
  EXPECT_EQ(StyleOf(group) & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
  EXPECT_EQ(StyleOf(group) & WS_TABSTOP, 0u);
  EXPECT_EQ(TextOf(group), "");
  ExpectPlacement(group, {16, 60, 389, 181}, "group");
  EXPECT_EQ(dialog_->ReasonGroup->ClientHeight(), 157);
  ExpectFont(group, false, "group");

  ASSERT_EQ(dialog_->ReasonGroup->ChildCount(), 8);
  EXPECT_EQ(dialog_->ReasonGroup->Child(0), dialog_->OtherReasonEdit);
  std::vector<HWND> expected;
  for (int i = 0; i < 8; ++i) expected.push_back(dialog_->ReasonGroup->Child(i)->Handle());
  EXPECT_EQ(ChildrenOf(group), expected) << "the windows' order is the creation order";
}

TEST_F(ControlTree, OtherReasonEdit) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND edit = dialog_->OtherReasonEdit->Handle();
  EXPECT_EQ(ClassOf(edit), "Edit");
  EXPECT_EQ(GetParent(edit), dialog_->ReasonGroup->Handle());
  ExpectPlacement(edit, {78, 150, 301, 22}, "edit");
  EXPECT_EQ(StyleOf(edit) & (ES_MULTILINE | ES_READONLY | ES_PASSWORD | ES_NUMBER), 0u);
  EXPECT_TRUE(IsWindowEnabled(edit));
  EXPECT_EQ(TextOf(edit), "");
  ExpectFont(edit, false, "edit");
  EXPECT_FALSE(dialog_->OtherReasonEdit->Checked()) << "an edit box is never checked";
}

TEST_F(ControlTree, ReasonButtons) {
  ASSERT_TRUE(Open("Velmora Studio"));
  const int tops[] = {12, 35, 58, 81, 104, 127, 150};
  for (int i = 0; i < 7; ++i) {
    HWND radio = Radio(i);
    const std::string name = std::string("reason button ") + ReasonTable[i];
    EXPECT_EQ(ClassOf(radio), "Button") << name;
    EXPECT_EQ(StyleOf(radio) & BS_TYPEMASK, static_cast<DWORD>(BS_RADIOBUTTON)) << name;
    EXPECT_EQ(TextOf(radio), ReasonTable[i]) << name;
    const Placement got = PlacementOf(radio);
    EXPECT_EQ(got.left, 8) << name;
    EXPECT_EQ(got.top, tops[i]) << name;
    EXPECT_EQ(got.height, 22) << name;
    const int textWidth = TextWidthIn(radio, ReasonTable[i]);
    EXPECT_GT(got.width, textWidth + 12) << name << ": room for the mark";
    EXPECT_LT(got.width, textWidth + 30) << name << ": fitted to its caption";
    EXPECT_EQ(SendMessageA(radio, BM_GETCHECK, 0, 0), i == 6 ? BST_CHECKED : BST_UNCHECKED) << name;
    ExpectFont(radio, false, name);
  }
  EXPECT_NE(StyleOf(Radio(0)) & WS_GROUP, 0u) << "the group starts at the first reason";
  for (int i = 1; i < 7; ++i) EXPECT_EQ(StyleOf(Radio(i)) & WS_GROUP, 0u) << "reason " << i;
}

TEST_F(ControlTree, UninstallButton) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND button = dialog_->UninstallButton->Handle();
  EXPECT_EQ(ClassOf(button), "Button");
  EXPECT_EQ(GetParent(button), FormWindow());
  EXPECT_EQ(StyleOf(button) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
  ExpectPlacement(button, {328, 252, 76, 25}, "button");
  EXPECT_EQ(TextOf(button), "Uninstall");
  EXPECT_TRUE(IsWindowEnabled(button));
  EXPECT_EQ(dialog_->Form->DefaultButton(), dialog_->UninstallButton);
  ExpectFont(button, false, "button");
}

TEST_F(ControlTree, StartsWithAnEmptyWaitAndTheProductCode) {
  ASSERT_TRUE(Open("My Product"));
  EXPECT_FALSE(dialog_->WaitingForReply);
  EXPECT_EQ(dialog_->ProductCode, "My Product");
}

// Every window as it is made: a CBT hook sees each creation with the text it is made with.
struct Creation {
  std::string windowClass;
  std::string text;
  bool formVisible;
};
std::vector<Creation>* creations = nullptr;
HWND* watchedForm = nullptr;

LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && creations) {
    const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
    const bool isClassAtom = (reinterpret_cast<ULONG_PTR>(create->lpszClass) >> 16) == 0;
    // The system's own input-method window of the thread comes with its first top-level window.
    if (!isClassAtom && lstrcmpiA(create->lpszClass, "IME") == 0) {
      return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    if (creations->empty()) *watchedForm = reinterpret_cast<HWND>(wParam);
    creations->push_back({isClassAtom ? "#atom" : create->lpszClass,
                          create->lpszName ? create->lpszName : "",
                          *watchedForm && IsWindowVisible(*watchedForm) != 0});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ControlTree, MadeInOrderWithProvisionalCaptionsWhileHidden) {
  std::vector<Creation> seen;
  HWND form = nullptr;
  creations = &seen;
  watchedForm = &form;
  HHOOK hook = SetWindowsHookExA(WH_CBT, &RecordCreation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  Open("Velmora Studio");
  UnhookWindowsHookEx(hook);
  creations = nullptr;
  ASSERT_NE(dialog_, nullptr);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GuiForm", "Uninstall"},
      {"STATIC", ProvisionalTitle},
      {"GuiGradientStrip", ""},
      {"STATIC", ProvisionalQuestion},
      {"BUTTON", ""},
      {"EDIT", ""},
      {"BUTTON", ProvisionalButton},
      {"BUTTON", "Unstable"},
      {"BUTTON", "Lacks some functions"},
      {"BUTTON", "Resource hungry"},
      {"BUTTON", "Unfriendly interface"},
      {"BUTTON", "Too expensive"},
      {"BUTTON", "Upgrade version"},
      {"BUTTON", "Other"},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].windowClass, expected[i].first) << "window " << i;
    EXPECT_EQ(seen[i].text, expected[i].second) << "window " << i;
    EXPECT_FALSE(seen[i].formVisible) << "window " << i << " made while the form was shown";
  }
}

// Once shown, no window of the dialog shows a provisional caption.
TEST_F(ControlTree, NoProvisionalCaptionOnceShown) {
  ASSERT_TRUE(Open("Velmora Studio"));
  Show();
  std::vector<HWND> all = {FormWindow()};
  for (size_t i = 0; i < all.size(); ++i) {
    for (HWND child : ChildrenOf(all[i])) all.push_back(child);
  }
  EXPECT_EQ(all.size(), 14u) << "the form and its thirteen controls";
  for (HWND window : all) {
    const std::string text = TextOf(window);
    for (const char* provisional : {ProvisionalTitle, ProvisionalQuestion, ProvisionalButton}) {
      EXPECT_EQ(text.find(provisional), std::string::npos)
          << ClassOf(window) << " \"" << text << "\"";
    }
    for (char c : text) {
      EXPECT_LT(static_cast<unsigned char>(c), 0x80) << ClassOf(window) << " \"" << text << "\"";
    }
  }
}

TEST_F(ControlTree, FocusInTheEditBoxWhenActivated) {
  ASSERT_TRUE(Open("Velmora Studio"));
  Show();
  EXPECT_EQ(GetFocus(), dialog_->OtherReasonEdit->Handle());
  // Away and back: the focus returns to the edit box, not to where it was.
  SetFocus(Radio(2));
  ASSERT_EQ(GetFocus(), Radio(2));
  SetFocus(FormWindow());
  EXPECT_EQ(GetFocus(), dialog_->OtherReasonEdit->Handle());
}

}  // namespace
