// The GUI layer on its own, under Wine: forms, controls and the message pump, without the dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Application_win.h"
#include "Controls_win.h"
#include "Form_win.h"

namespace {

void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

struct Released {
  std::vector<std::string> order;
  bool controlWindowsGone = false;
  HWND control = nullptr;
};
Released* released = nullptr;

void ReleaseFirst(void* object) {
  released->order.push_back(static_cast<const char*>(object));
  released->controlWindowsGone = !IsWindow(released->control);
}
void ReleaseSecond(void* object) { released->order.push_back(static_cast<const char*>(object)); }

TEST(GuiForm, ReleasesItsObjectsInReverseOrderOnceItsWindowsAreGone) {
  Released record;
  released = &record;
  Form* form = Form::New(nullptr, "test");
  ASSERT_NE(form, nullptr);
  record.control = NewLabel(form, "label")->Handle();
  static char first[] = "first";
  static char second[] = "second";
  form->ReleaseWithForm(&ReleaseFirst, first);
  form->ReleaseWithForm(&ReleaseSecond, second);
  HWND window = form->Handle();
  form->Destroy();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(record.order, (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(record.controlWindowsGone);
  released = nullptr;
}

struct Closes {
  int calls = 0;
};
void CountClose(void* object, Control*, bool&) { ++static_cast<Closes*>(object)->calls; }

TEST(GuiForm, AFormThatIsNotTheMainOneIsDestroyedByItsClose) {
  SetMainForm(nullptr);
  Form* form = Form::New(nullptr, "secondary");
  ASSERT_NE(form, nullptr);
  Closes closes;
  form->SetCloseHandler(CloseHandler{&CountClose, &closes});
  HWND window = form->Handle();
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(closes.calls, 1);
  EXPECT_FALSE(IsWindow(window));
  Pump(20);
  EXPECT_FALSE(ApplicationTerminated()) << "only the main form posts the quit message";
}

// The quit message comes out of the queue once the messages posted before it are taken; the pass
// that takes it dispatches all of them and then marks the application terminated.
TEST(GuiApplication, TheQuitMessageTerminatesTheApplication) {
  Form* form = Form::New(nullptr, "main");
  ASSERT_NE(form, nullptr);
  SetMainForm(form);
  Form* other = Form::New(nullptr, "other");
  ASSERT_NE(other, nullptr);
  Closes closes;
  other->SetCloseHandler(CloseHandler{&CountClose, &closes});
  EXPECT_FALSE(ApplicationTerminated());
  PostQuitMessage(0);
  PostMessageA(other->Handle(), WM_CLOSE, 0, 0);
  ProcessMessages();
  EXPECT_TRUE(ApplicationTerminated());
  EXPECT_EQ(closes.calls, 1) << "the close posted beside the quit is dispatched in the same pass";
  form->Destroy();
  EXPECT_EQ(MainForm(), nullptr);
  Form* next = Form::New(nullptr, "next");
  SetMainForm(next);
  EXPECT_FALSE(ApplicationTerminated()) << "a new main form starts a new run";
  next->Destroy();
}

class GuiControls : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = Form::New(nullptr, "controls");
    ASSERT_NE(form_, nullptr);
    form_->SetFont("Tahoma", -11);
  }
  void TearDown() override {
    if (form_) form_->Destroy();
  }
  Form* form_ = nullptr;
};

TEST_F(GuiControls, DefaultSizes) {
  Control* label = NewLabel(form_, "label");
  EXPECT_EQ(label->Width(), 64);
  EXPECT_EQ(label->Height(), 22);
  Control* edit = NewEditBox(form_);
  EXPECT_EQ(edit->Height(), 22);
  EXPECT_EQ(edit->Caption(), "");
  Control* radio = NewRadioButton(form_, "radio");
  EXPECT_EQ(radio->Height(), 22);
}

TEST_F(GuiControls, AnAutoSizedLabelFitsItsText) {
  Control* label = NewLabel(form_, "");
  label->SetAutoSize(true);
  EXPECT_EQ(label->Width(), 0) << "no text, no width";
  const int emptyHeight = label->Height();
  EXPECT_GT(emptyHeight, 0) << "one line high even when empty";
  label->SetCaption("Some text");
  const int plain = label->Width();
  EXPECT_GT(plain, 0);
  EXPECT_EQ(label->Height(), emptyHeight);
  label->SetFontBold(true);
  EXPECT_GE(label->Width(), plain) << "the bold face is refitted";
  label->SetCaption("Some text, longer");
  EXPECT_GT(label->Width(), plain);
}

TEST_F(GuiControls, ControlsCopyTheParentsFontWhenMade) {
  Control* before = NewLabel(form_, "before");
  form_->SetFont("Courier New", -20);
  Control* after = NewLabel(form_, "after");
  LOGFONTA font = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(before->Handle(), WM_GETFONT, 0, 0)), sizeof font,
             &font);
  EXPECT_STREQ(font.lfFaceName, "Tahoma");
  EXPECT_EQ(font.lfHeight, -11);
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(after->Handle(), WM_GETFONT, 0, 0)), sizeof font,
             &font);
  EXPECT_STREQ(font.lfFaceName, "Courier New");
  EXPECT_EQ(font.lfHeight, -20);
}

TEST_F(GuiControls, RadioButtonsFormOneGroupPerParent) {
  Control* group = NewGroupBox(form_, "");
  Control* edit = NewEditBox(group);
  Control* a = NewRadioButton(group, "a");
  Control* b = NewRadioButton(group, "b");
  Control* c = NewRadioButton(group, "c");
  Control* elsewhere = NewRadioButton(form_, "elsewhere");
  EXPECT_TRUE(a->Checked()) << "the first made in a parent";
  EXPECT_FALSE(b->Checked());
  EXPECT_FALSE(edit->Checked());
  EXPECT_TRUE(elsewhere->Checked()) << "the first of another parent";
  c->Click();
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_TRUE(c->Checked());
  EXPECT_TRUE(elsewhere->Checked()) << "another parent's group is not touched";
  ASSERT_EQ(group->ChildCount(), 4);
  EXPECT_EQ(group->Child(0), edit);
  EXPECT_EQ(group->Child(3), c);
}

TEST_F(GuiControls, AGroupBoxLaysOutInsideItsFrame) {
  Control* group = NewGroupBox(form_, "");
  group->SetSize(389, 181);
  EXPECT_EQ(group->ClientWidth(), 389 - 4);
  EXPECT_EQ(group->ClientHeight(), 181 - 24);
  EXPECT_EQ(form_->ClientWidth(), [&] {
    RECT r;
    GetClientRect(form_->Handle(), &r);
    return static_cast<int>(r.right);
  }());
}

struct Clicks {
  int count = 0;
  Control* sender = nullptr;
};
void CountClick(void* object, Control* sender) {
  auto* clicks = static_cast<Clicks*>(object);
  ++clicks->count;
  clicks->sender = sender;
}

TEST_F(GuiControls, ClickHandlersGetTheirObjectAndSender) {
  Control* button = NewOwnerDrawnButton(form_, "Press");
  Clicks clicks;
  button->SetOnClick(ClickHandler{&CountClick, &clicks});
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(clicks.sender, button);
  button->SetOnClick(ClickHandler());
  SendMessageA(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks.count, 1) << "an unassigned handler is not called";
}

}  // namespace

namespace {

// A window of somebody else's, in the same process, that keeps a pointer of its own in its user
// data (as a message box's buttons or any other library's windows may).
TEST(GuiControlLookup, TakesControlsOnlyFromTheLayersOwnWindows) {
  Form* form = Form::New(nullptr, "lookup");
  ASSERT_NE(form, nullptr);
  Control* label = NewLabel(form, "label");
  Control* edit = NewEditBox(form);
  const struct {
    const char* name;
    HWND window;
    Control* expected;
  } ours[] = {
      {"the form", form->Handle(), form},
      {"a label (a subclassed system control)", label->Handle(), label},
      {"an edit box", edit->Handle(), edit},
  };
  for (const auto& row : ours) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Control::FromHandle(row.window), row.expected);
  }

  int foreignData = 42;
  const char* const foreignClasses[] = {"STATIC", "BUTTON", "EDIT"};
  for (const char* className : foreignClasses) {
    SCOPED_TRACE(className);
    HWND foreign = CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 10, 10, form->Handle(),
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(foreign, nullptr);
    SetWindowLongPtrA(foreign, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&foreignData));
    EXPECT_EQ(Control::FromHandle(foreign), nullptr) << "a window that the layer did not make";
    DestroyWindow(foreign);
  }
  form->Destroy();
  Pump(50);
}

}  // namespace
