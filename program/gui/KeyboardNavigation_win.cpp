#include <vector>

#include "Form_win.h"

namespace {

bool CanTakeFocus(const Control* control) {
  HWND window = control->Handle();
  return window && IsWindowVisible(window) && IsWindowEnabled(window);
}

// Radio buttons are not asked for their tab-stop style: the system gives it to the checked one
// of a group only.
bool IsTabStop(const Control* control) {
  return CanTakeFocus(control) && (GetWindowLongA(control->Handle(), GWL_STYLE) & WS_TABSTOP);
}

// The radio button of `parent`'s group that stands for the group in the tab order: the checked
// one, or the first when none is checked.
const Control* GroupStop(const Control* parent) {
  const Control* first = nullptr;
  for (int i = 0; i < parent->ChildCount(); ++i) {
    const Control* child = parent->Child(i);
    if (child->GetKind() != Control::Kind::RadioButton || !CanTakeFocus(child)) continue;
    if (child->Checked()) return child;
    if (!first) first = child;
  }
  return first;
}

void CollectStops(const Control* parent, std::vector<const Control*>& stops) {
  const Control* groupStop = GroupStop(parent);
  for (int i = 0; i < parent->ChildCount(); ++i) {
    const Control* child = parent->Child(i);
    if (child->GetKind() == Control::Kind::RadioButton) {
      if (child == groupStop) stops.push_back(child);
    } else if (IsTabStop(child)) {
      stops.push_back(child);
    }
    CollectStops(child, stops);
  }
}

bool MoveThroughTabStops(Form* form, bool backwards) {
  std::vector<const Control*> stops;
  CollectStops(form, stops);
  if (stops.empty()) return true;
  const int count = static_cast<int>(stops.size());
  int current = -1;
  HWND focus = GetFocus();
  for (int i = 0; i < count; ++i) {
    if (stops[static_cast<size_t>(i)]->Handle() == focus) current = i;
  }
  int next;
  if (current < 0) {
    next = backwards ? count - 1 : 0;
  } else {
    next = (current + (backwards ? count - 1 : 1)) % count;
  }
  SetFocus(stops[static_cast<size_t>(next)]->Handle());
  return true;
}

bool MoveAmongRadioButtons(Control* focused, bool backwards) {
  const Control* parent = focused->Parent();
  std::vector<Control*> group;
  int current = -1;
  for (int i = 0; i < parent->ChildCount(); ++i) {
    Control* child = parent->Child(i);
    if (child->GetKind() != Control::Kind::RadioButton || !CanTakeFocus(child)) continue;
    if (child == focused) current = static_cast<int>(group.size());
    group.push_back(child);
  }
  if (current < 0) return false;
  const int count = static_cast<int>(group.size());
  Control* next = group[static_cast<size_t>((current + (backwards ? count - 1 : 1)) % count)];
  SetFocus(next->Handle());
  next->Click();
  return true;
}

}  // namespace

bool Form::OfferNavigationKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  Form* form = HoldingWindow(message.hwnd);
  if (!form) return false;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  switch (message.wParam) {
    case VK_TAB:
      if (control) return false;
      return MoveThroughTabStops(form, GetKeyState(VK_SHIFT) < 0);
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT: {
      Control* focused = FromHandle(GetFocus());
      if (!focused || focused->GetKind() != Kind::RadioButton) return false;
      if (HoldingWindow(focused->Handle()) != form) return false;
      return MoveAmongRadioButtons(focused, message.wParam == VK_UP || message.wParam == VK_LEFT);
    }
    default:
      return false;
  }
}
