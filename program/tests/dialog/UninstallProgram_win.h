#pragma once

#include <windows.h>

#include <string>

#include "ProgramRun_win.h"

// The Uninstall.exe built next to the test, run as a whole process.

// The command line that starts it, with `arguments` after it.
std::string UninstallCommand(const std::string& arguments);

// The run's visible dialog (a form of the GUI layer), waited for up to timeoutMs; null if none
// came.
HWND WaitForDialog(const ProgramRun& run, DWORD timeoutMs);

// The text of the dialog's question label (the child static whose text begins with "Why").
std::string TitleOfDialog(HWND form);
