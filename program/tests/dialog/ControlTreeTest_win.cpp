// The survey dialog's windows as the program builds them, inspected in the test process (fonts
// can only be read there).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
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

// Not checked: a field of an expected placement that holds this.
constexpr int AnyPlace = -1;

void ExpectPlacement(HWND window, Placement expected, const std::string& name) {
  const Placement got = PlacementOf(window);
  if (expected.left != AnyPlace) {
    EXPECT_EQ(got.left, expected.left) << name;
  }
  if (expected.top != AnyPlace) {
    EXPECT_EQ(got.top, expected.top) << name;
  }
  if (expected.width != AnyPlace) {
    EXPECT_EQ(got.width, expected.width) << name;
  }
  if (expected.height != AnyPlace) {
    EXPECT_EQ(got.height, expected.height) << name;
  }
}

void ExpectFont(HWND window, bool bold, const std::string& name) {
  const LOGFONTA font = FontOf(window);
  EXPECT_STREQ(font.lfFaceName, "Tahoma") << name;
  EXPECT_EQ(font.lfHeight, -11) << name;
  EXPECT_EQ(font.lfWeight, bold ? FW_BOLD : FW_NORMAL) << name;
}

class ControlTree : public DialogFixture {};

TEST_F(ControlTree, ChildrenOfTheFormInCreationOrder) {
  ASSERT_TRUE(Open("Velmora Studio"));
  const std::vector<HWND> expected = {dialog_->TitleLabel->Handle(), dialog_->HeaderStrip->Handle(),
                                      dialog_->ReasonGroup->Handle(),
                                      dialog_->UninstallButton->Handle()};
  EXPECT_EQ(ChildrenOf(FormWindow()), expected);
  EXPECT_EQ(ChildrenOf(dialog_->HeaderStrip->Handle()),
            std::vector<HWND>{dialog_->QuestionLabel->Handle()});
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

// What a window of the dialog is made with: the bits of its style under each mask, and the
// font's weight unless it is Unchecked. `alsoCheck` holds what only that window has.
enum class Weight { Unchecked, Normal, Bold };
struct StyleBits {
  DWORD mask, value;
};
struct WindowCase {
  std::string name;
  HWND window;
  std::string windowClass;
  HWND parent;
  Placement placement;
  std::vector<StyleBits> style, exStyle;
  std::string text;
  Weight font;
  std::function<void(HWND)> alsoCheck;
};

// The form and its thirteen controls, each as the dialog makes it.
TEST_F(ControlTree, EachWindowHasItsClassParentPlacementStyleTextAndFont) {
  ASSERT_TRUE(Open("Velmora Studio"));
  const SurveyDialog& dialog = *dialog_;
  HWND form = FormWindow();
  HWND strip = dialog.HeaderStrip->Handle();
  HWND group = dialog.ReasonGroup->Handle();
  std::vector<WindowCase> cases = {
      {"form",
       form,
       "GuiForm",
       nullptr,
       {324, 199, 430, 328},
       {{WS_POPUP, WS_POPUP},
        {WS_CAPTION, WS_CAPTION},
        {WS_SYSMENU, WS_SYSMENU},
        {WS_THICKFRAME, WS_THICKFRAME},
        {WS_CLIPSIBLINGS, WS_CLIPSIBLINGS},
        {WS_CLIPCHILDREN, WS_CLIPCHILDREN},
        {WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0}},
       {{~DWORD{0}, 257}},
       "Uninstall",
       Weight::Normal,
       [&](HWND window) {
         EXPECT_EQ(MainForm(), dialog.Form);
         EXPECT_FALSE(IsWindowVisible(window)) << "the form is shown only by the application loop";
       }},
      {"strip",
       strip,
       "GuiGradientStrip",
       form,
       {4, 8, 412, 20},
       {{WS_TABSTOP | WS_BORDER | WS_DLGFRAME, 0}},
       {{WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE, 0}},
       "",
       Weight::Unchecked,
       nullptr},
      {"question label",
       dialog.QuestionLabel->Handle(),
       "Static",
       strip,
       {8, 3, 64, 22},
       {{SS_TYPEMASK, SS_LEFTNOWORDWRAP}, {SS_NOPREFIX, SS_NOPREFIX}},
       {},
       "Question:",
       Weight::Bold,
       nullptr},
      {"title label",
       dialog.TitleLabel->Handle(),
       "Static",
       form,
       {AnyPlace, 36, AnyPlace, AnyPlace},
       {{SS_TYPEMASK, SS_LEFTNOWORDWRAP}, {SS_NOPREFIX, SS_NOPREFIX}},
       {},
       "Why have you made up your mind to remove Velmora Studio?",
       Weight::Bold,
       nullptr},
      {"group",
       group,
       "Button",
       form,
       {16, 60, 389, 181},
       {{BS_TYPEMASK, BS_GROUPBOX}, {WS_TABSTOP, 0}},
       {},
       "",
       Weight::Normal,
       [&](HWND) { EXPECT_EQ(dialog.ReasonGroup->ClientHeight(), 157); }},
      {"edit",
       dialog.OtherReasonEdit->Handle(),
       "Edit",
       group,
       {78, 150, 301, 22},
       {{ES_MULTILINE | ES_READONLY | ES_PASSWORD | ES_NUMBER, 0}},
       {},
       "",
       Weight::Normal,
       [&](HWND window) {
         EXPECT_TRUE(IsWindowEnabled(window));
         EXPECT_FALSE(dialog.OtherReasonEdit->Checked()) << "an edit box is never checked";
       }},
      {"button",
       dialog.UninstallButton->Handle(),
       "Button",
       form,
       {328, 252, 76, 25},
       {{BS_TYPEMASK, BS_OWNERDRAW}},
       {},
       "Uninstall",
       Weight::Normal,
       [&](HWND window) {
         EXPECT_TRUE(IsWindowEnabled(window));
         EXPECT_EQ(dialog.Form->DefaultButton(), dialog.UninstallButton);
       }},
  };
  // The seven reasons, one above the other; the group of buttons starts at the first.
  const int tops[] = {12, 35, 58, 81, 104, 127, 150};
  for (int i = 0; i < 7; ++i) {
    const std::string caption = ReasonTable[i];
    cases.push_back({"reason button " + caption,
                     Radio(i),
                     "Button",
                     group,
                     {8, tops[i], AnyPlace, 22},
                     {{BS_TYPEMASK, BS_RADIOBUTTON}, {WS_GROUP, i == 0 ? WS_GROUP : 0u}},
                     {},
                     caption,
                     Weight::Normal,
                     [caption, i](HWND window) {
                       const int width = PlacementOf(window).width;
                       const int textWidth = TextWidthIn(window, caption);
                       EXPECT_GT(width, textWidth + 12) << "room for the mark";
                       EXPECT_LT(width, textWidth + 30) << "fitted to its caption";
                       EXPECT_EQ(SendMessageA(window, BM_GETCHECK, 0, 0),
                                 i == 6 ? BST_CHECKED : BST_UNCHECKED);
                     }});
  }
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassOf(c.window), c.windowClass);
    EXPECT_EQ(GetParent(c.window), c.parent);
    ExpectPlacement(c.window, c.placement, c.name);
    for (const StyleBits& bits : c.style) {
      EXPECT_EQ(StyleOf(c.window) & bits.mask, bits.value)
          << std::hex << "style under " << bits.mask;
    }
    for (const StyleBits& bits : c.exStyle) {
      EXPECT_EQ(ExStyleOf(c.window) & bits.mask, bits.value)
          << std::hex << "extended style under " << bits.mask;
    }
    EXPECT_EQ(TextOf(c.window), c.text);
    if (c.font != Weight::Unchecked) ExpectFont(c.window, c.font == Weight::Bold, c.name);
    if (c.alsoCheck) c.alsoCheck(c.window);
  }
}

TEST_F(ControlTree, ReasonGroupHoldsTheEditBoxFirstThenTheSevenButtons) {
  ASSERT_TRUE(Open("Velmora Studio"));
  HWND group = dialog_->ReasonGroup->Handle();
  ASSERT_EQ(dialog_->ReasonGroup->ChildCount(), 8);
  EXPECT_EQ(dialog_->ReasonGroup->Child(0), dialog_->OtherReasonEdit);
  std::vector<HWND> expected;
  for (int i = 0; i < 8; ++i) expected.push_back(dialog_->ReasonGroup->Child(i)->Handle());
  EXPECT_EQ(ChildrenOf(group), expected) << "the windows' order is the creation order";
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
