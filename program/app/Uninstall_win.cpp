// The program Uninstall: the survey dialog as the application's main window, until it is closed.
#include <windows.h>

#include "Application_win.h"
#include "SurveyDialog_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The dialog is released with its form, which the application loop destroys at its end.
  if (CreateSurveyDialog(nullptr)) RunApplication();
  return 0;
}
