#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "Control_win.h"
#include "Form_win.h"
#include "ProductCode.h"
#include "SurveyTexts.h"

// The survey dialog: the dialog part of KOLUninstall.
//
// One object per run. The form owns it: it is released when the form's window is destroyed, and
// nothing else releases it. Its controls belong to the form (see Control).
struct SurveyDialog {
  ::Form* Form = nullptr;
  Control* HeaderStrip = nullptr;
  Control* QuestionLabel = nullptr;
  Control* TitleLabel = nullptr;
  Control* ReasonGroup = nullptr;
  Control* UninstallButton = nullptr;
  Control* OtherReasonEdit = nullptr;
  // The radio buttons of ReasonTable[0] to ReasonTable[6], children of ReasonGroup; made by
  // PopulateDialog.
  std::array<Control*, ReasonCount> ReasonButtons{};
  // Raised while the report waits for the server's reply; the report alone uses it.
  bool WaitingForReply = false;
  std::string ProductCode;
  // Where SetUpDialog takes the product code from: the process's command line, or a test's own.
  std::string (*readProductCode)() = ReadProductCode;
};

// Builds the dialog, its form (the application's main window) and every control, creates the
// window hidden and runs SetUpDialog: all English texts are in place, "Other" is checked, nothing
// is shown yet. `parent` is null for the program.
SurveyDialog* CreateSurveyDialog(HWND parent, std::string (*readProductCode)() = ReadProductCode);

// The set-up after construction: the form's final frame, the product code, the texts
// (PopulateDialog) and the edit box as the form's focus control.
void SetUpDialog(SurveyDialog* dialog);

// Makes the reason buttons, sets every text that the user sees and places the title: on one line,
// centred, when it fits the width of the strip above it; otherwise on two centred lines of that
// width between the strip and the group box, the product code shortened in its middle when even
// two lines do not hold it.
void PopulateDialog(SurveyDialog* dialog);

// The click handler of UninstallButton (object: the dialog): disables the button, hides the form
// and posts the close request, which the message loop delivers after this handler has returned.
void OnUninstallClick(void* dialog, Control* sender);
