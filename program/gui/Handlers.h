#pragma once

// Event handlers are pairs of a function and the object that it receives; an unassigned handler
// (no function) is not called. Every handler also receives its sender, the control that raises it.

class Control;

struct ClickHandler {
  void (*function)(void* object, Control* sender) = nullptr;
  void* object = nullptr;
};

// Called when a form is asked to close, with `permitted` set on entry; the close goes on when it
// is still set on return.
struct CloseHandler {
  void (*function)(void* object, Control* sender, bool& permitted) = nullptr;
  void* object = nullptr;
};
