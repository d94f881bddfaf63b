/*
 * Starts a program for a test, finds its dialog among the desktop's top-level windows and waits
 * for its end. The process handle carries the state: null means that the start failed, and the
 * waits then return at once. The destructor ends a process that is still running and closes both
 * handles.
 */
#include "ProgramRun_win.h"

#include <vector>

#include "ChildProcess_win.h"
#include "WindowInspection_win.h"

ProgramRun::ProgramRun(const std::string& commandLine) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // CreateProcessA takes the command line as a non-const pointer, so it gets a copy of its own.
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    process_ = PROCESS_INFORMATION();
  }
}

ProgramRun::~ProgramRun() {
  if (!process_.hProcess) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 259);
    // TerminateProcess returns before the process is gone, hence this bounded wait.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

namespace {

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window) && ClassOf(window) == "GuiForm") {
    search->found = window;
    // FALSE stops EnumWindows at the first match.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND ProgramRun::WaitForDialog(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (process_.hProcess) {
    Search search = {process_.dwProcessId, nullptr};
    EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (GetTickCount() - start >= timeoutMs) break;
    // This wait is also the pause between two searches, and it ends the loop early when the
    // process exits without a dialog.
    if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  return nullptr;
}

bool ProgramRun::WaitForExit(DWORD timeoutMs, DWORD& exitCode) {
  if (!process_.hProcess) return false;
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, &exitCode);
  return true;
}

std::string UninstallCommand(const std::string& arguments) {
  // The arguments follow the closing quote directly, so a caller must supply the separating blank.
  return "\"" + TestProgramFolder() + "Uninstall.exe\"" + arguments;
}

std::string TitleOfDialog(HWND form) {
  for (HWND child : ChildrenOf(form)) {
    const std::string text = TextOf(child);
    if (ClassOf(child) == "Static" && text.compare(0, 3, "Why") == 0) return text;
  }
  return "<no title label>";
}
