// The program Uninstall: the survey dialog as the application's main window, until it is closed.
#include <windows.h>

#include "Application_win.h"
#include "SurveyDialog_win.h"

namespace {

// The program's one reference to its dialog; it only hands the form to the application loop.
// The dialog is released with its form, never through this.
SurveyDialog* surveyDialog = nullptr;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  surveyDialog = CreateSurveyDialog(nullptr);
  if (surveyDialog) RunApplication();
  surveyDialog = nullptr;
  return 0;
}
