#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "Control_win.h"
#include "Handlers.h"

// A top-level window of this layer's own window class. It starts hidden, as an overlapped window
// with caption, system menu, sizing frame, minimize and maximize boxes, clipping its siblings and
// children, with the background and text colours of a dialog.
//
// Closing (WM_CLOSE: the close box, the system menu, Alt+F4, or a posted request) first calls the
// close handler; when the close is permitted the handler is removed, and the application's main
// form posts the quit message instead of destroying itself, while any other form is destroyed.
// Destroying the window releases the objects registered with the form, then every control, then
// the form object itself.
class Form : public Control {
 public:
  // `parent` is null for a window of its own on the desktop.
  static Form* New(HWND parent, const std::string& caption);

  DWORD Style() const;
  // Changes the window's style; the frame is recomputed at once, the outer size is kept.
  void SetStyle(DWORD style);
  DWORD ExStyle() const;
  void SetExStyle(DWORD exStyle);
  // Keeps the current outer size: the user can neither drag the border nor see a sizing cursor.
  void MakeNotResizable();

  void SetIcons(HICON large, HICON small);
  void SetCloseHandler(CloseHandler handler) { onClose_ = handler; }
  CloseHandler GetCloseHandler() const { return onClose_; }
  // The button that Enter presses (see OfferEnterKey).
  void SetDefaultButton(Control* button) { defaultButton_ = button; }
  Control* DefaultButton() const { return defaultButton_; }
  // The control that takes the input focus whenever the form receives it.
  void SetFocusControl(Control* control) { focusControl_ = control; }

  // Registers an object to be released, by `release`, when the form's window is destroyed;
  // objects are released in the reverse order of registration.
  void ReleaseWithForm(void (*release)(void* object), void* object);

  // Destroys the window, and with it the form, its controls and its registered objects.
  void Destroy();

  // Offers a key message taken from the queue to the form that holds its window. Enter (down or
  // up) is taken when the default button is visible and enabled and the focus is on an edit box,
  // on the default button or on no control: key-down presses the button as the left mouse button
  // would, key-up releases it, which clicks it. Gives true when the message was taken and must
  // not be dispatched.
  static bool OfferEnterKey(const MSG& message);

  // Offers a key message to the keyboard navigation of the form that holds its window: Tab and
  // Shift+Tab move the focus through the controls that are tab stops, in the order in which they
  // were made (of a group of radio buttons only the checked one is a stop); the arrow keys move
  // the choice, and the focus, among the radio buttons of one group. Gives true when taken.
  static bool OfferNavigationKey(const MSG& message);

  // The form that holds `window` (the form itself or one of its controls), or null.
  static Form* HoldingWindow(HWND window);

 private:
  Form();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Close();
  bool TakeEnterKey(const MSG& message);

  CloseHandler onClose_;
  Control* defaultButton_ = nullptr;
  Control* focusControl_ = nullptr;
  bool notResizable_ = false;
  SIZE fixedSize_ = {0, 0};
  std::vector<std::pair<void (*)(void*), void*>> releases_;
};
