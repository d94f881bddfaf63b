#include "Controls_win.h"

namespace {

// The system controls (static text, button, edit box) as controls of this layer.
class SystemControl : public Control {
 public:
  SystemControl(Kind kind, Control* parent) : Control(kind, parent) {}

  void Create(const char* windowClass, const std::string& caption, DWORD style, DWORD exStyle,
              int width, int height) {
    HWND window = CreateWindowExA(exStyle, windowClass, caption.c_str(),
                                  WS_CHILD | WS_VISIBLE | style, 0, 0, width, height,
                                  parent_->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    Attach(window);
    Subclass();
  }

  void SetInsets(int left, int top, int right, int bottom) {
    insetLeft_ = left;
    insetTop_ = top;
    insetRight_ = right;
    insetBottom_ = bottom;
  }
};

bool HasRadioButton(const Control* parent) {
  for (int i = 0; i < parent->ChildCount(); ++i) {
    if (parent->Child(i)->GetKind() == Control::Kind::RadioButton) return true;
  }
  return false;
}

}  // namespace

Control* NewLabel(Control* parent, const std::string& caption) {
  auto* label = new SystemControl(Control::Kind::Label, parent);
  label->Create("STATIC", caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 64, 22);
  return label;
}

Control* NewGroupBox(Control* parent, const std::string& caption) {
  auto* group = new SystemControl(Control::Kind::GroupBox, parent);
  // Clipping its children keeps the frame's painting off the controls that stand in it.
  group->Create("BUTTON", caption, BS_GROUPBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 100, 100);
  group->SetInsets(2, 22, 2, 2);
  return group;
}

Control* NewRadioButton(Control* parent, const std::string& caption) {
  const bool first = !HasRadioButton(parent);
  auto* radio = new SystemControl(Control::Kind::RadioButton, parent);
  // Not BS_AUTORADIOBUTTON: this layer keeps the group itself (Control::SetChecked), so that a
  // click by the user and one from the program take the same way.
  radio->Create("BUTTON", caption, BS_RADIOBUTTON | WS_TABSTOP | (first ? WS_GROUP : 0), 0, 100,
                22);
  if (first) radio->SetChecked(true);
  return radio;
}

Control* NewEditBox(Control* parent) {
  auto* edit = new SystemControl(Control::Kind::EditBox, parent);
  edit->SetBackground(Colour::System(COLOR_WINDOW));
  edit->Create("EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 100, 22);
  return edit;
}

Control* NewOwnerDrawnButton(Control* parent, const std::string& caption) {
  auto* button = new SystemControl(Control::Kind::Button, parent);
  button->Create("BUTTON", caption, BS_OWNERDRAW | WS_TABSTOP, 0, 64, 22);
  return button;
}
