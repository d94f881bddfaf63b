#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Colour.h"
#include "Handlers.h"

// The colour value of `colour` now (a system colour is looked up at each call).
COLORREF ResolveColour(Colour colour);

// A window of our thin GUI layer: a form or one of the few controls that the survey dialog uses.
//
// Controls belong to their parent: they are made through the New... functions with the parent
// given, their windows exist from then on, and the form that holds them deletes every control
// object once its window has been destroyed. Nobody else deletes a control.
//
// When a control is made it takes a copy of its parent's font (face, height, weight, colour) and
// background colour; later changes of the parent's font do not reach it.
class Control {
 public:
  enum class Kind { Form, Label, GradientStrip, GroupBox, RadioButton, EditBox, Button };

  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  Kind GetKind() const { return kind_; }
  HWND Handle() const { return handle_; }
  Control* Parent() const { return parent_; }
  // Children in the order in which they were made.
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Control* Child(int index) const { return children_[static_cast<size_t>(index)]; }

  // Place and outer size: a child's place is relative to its parent's client area, a form's is on
  // the screen.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetPosition(int left, int top);
  void SetLeft(int left) { SetPosition(left, Top()); }
  void SetTop(int top) { SetPosition(Left(), top); }
  void SetSize(int width, int height);
  // The client area that children are laid out in: the window's own client area less the
  // control's insets (a group box keeps room for its frame and caption).
  int ClientWidth() const;
  int ClientHeight() const;

  std::string Caption() const;
  // Sets the window text; an auto-sized control then refits itself to it.
  void SetCaption(const std::string& caption);
  // A label fits its width and height to its text; a radio button fits its width to its text and
  // the room of its mark, keeping its height.
  void SetAutoSize(bool on);

  // Labels: the lines of the text each centred in the label's width (SS_CENTER, which also wraps
  // at blanks where a line is wider than the label) instead of left-aligned and never wrapped.
  void SetTextCentred(bool on);
  // The width of `length` bytes of text on one line in the control's font, in pixels; INT_MAX
  // when the system cannot measure it (Windows 95's GDI takes texts of limited length), so that
  // it counts as too wide. The height of one line of that font.
  int TextWidth(const char* text, std::size_t length) const;
  int LineHeight() const;

  void SetFont(const std::string& face, int height);
  void SetFontBold(bool bold);
  void SetFontColour(Colour colour);
  void SetBackground(Colour colour);
  // A transparent label shows its parent's painting behind its text.
  void SetTransparent(bool on);

  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void Show();
  void Hide();

  // Radio buttons: the checked state. Checking one clears the other radio buttons of its parent.
  bool Checked() const;
  void SetChecked(bool checked);
  // As a click by the user: a radio button becomes the checked one, and the click handler runs.
  void Click();
  // Called after each click (by the user or by Click()), with the control as sender.
  void SetOnClick(ClickHandler handler) { onClick_ = handler; }
  // Owner-drawn buttons: how far the caption moves while the button is held down.
  void SetPressedShift(int right, int down);

  // Handles the notifications and colour requests that a child sends to its parent. Every window
  // procedure of this layer calls it first for the messages of its children.
  static bool HandleChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The control object of one of this layer's windows, or null.
  static Control* FromHandle(HWND handle);

 protected:
  Control(Kind kind, Control* parent);
  // Attaches the object to its newly created window.
  void Attach(HWND handle);
  // Takes over the window procedure of a system control so that its children's notifications
  // reach this layer (a group box holds the radio buttons) and its end is seen.
  void Subclass();
  // Deletes the child objects, whose windows are gone.
  void DeleteChildren();
  // Paints what lies behind a transparent child: `origin` is where this control's client
  // origin is in the child's device context.
  virtual void PaintBehind(HDC dc, POINT origin);
  void ApplyFont();
  void FitToCaption();
  void DrawOwnerButton(const DRAWITEMSTRUCT& item);
  LRESULT ColourRequest(HDC dc);
  HBRUSH BackgroundBrush();
  void ForgetWindow() { handle_ = nullptr; }

  // How a control draws its text: the font's face, height (negative: character height in
  // pixels) and weight, and the text's colour. A child starts with its parent's.
  struct TextStyle {
    std::string face = "MS Sans Serif";
    int height = -11;
    bool bold = false;
    Colour colour = Colour::System(COLOR_WINDOWTEXT);
  };

  Kind kind_;
  HWND handle_ = nullptr;
  Control* parent_;
  std::vector<Control*> children_;
  TextStyle font_;
  HFONT fontHandle_ = nullptr;
  Colour background_ = Colour::System(COLOR_BTNFACE);
  HBRUSH ownBrush_ = nullptr;
  bool autoSize_ = false;
  bool transparent_ = false;
  int insetLeft_ = 0, insetTop_ = 0, insetRight_ = 0, insetBottom_ = 0;
  int pressedRight_ = 0, pressedDown_ = 0;
  ClickHandler onClick_;
  WNDPROC systemProc_ = nullptr;

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Clicked();
};
