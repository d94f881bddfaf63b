#include "Application_win.h"

#include <windows.h>

#include "Form_win.h"

namespace {

// The application's state, process-wide as the thread's message queue that it follows.
Form* mainForm = nullptr;
bool terminated = false;

}  // namespace

void SetMainForm(Form* form) {
  mainForm = form;
  if (form) terminated = false;
}

Form* MainForm() { return mainForm; }

bool ApplicationTerminated() { return terminated; }

bool ProcessOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  if (message.message == WM_QUIT) {
    terminated = true;
    return true;
  }
  if (Form::OfferEnterKey(message) || Form::OfferNavigationKey(message)) return true;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void ProcessMessages() {
  while (ProcessOneMessage()) {
  }
}

void RunApplication() {
  Form* form = mainForm;
  if (!form) return;
  ShowWindow(form->Handle(), SW_SHOWNORMAL);
  while (!terminated) {
    WaitMessage();
    ProcessMessages();
  }
  if (mainForm) mainForm->Destroy();
}
