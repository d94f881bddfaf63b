#include "UninstallProgram_win.h"

#include "ChildProcess_win.h"
#include "WindowInspection_win.h"

std::string UninstallCommand(const std::string& arguments) {
  return "\"" + TestProgramFolder() + "Uninstall.exe\"" + arguments;
}

HWND WaitForDialog(const ProgramRun& run, DWORD timeoutMs) {
  return run.WaitForWindow([](HWND window) { return ClassOf(window) == "GuiForm"; }, timeoutMs);
}

std::string TitleOfDialog(HWND form) {
  for (HWND child : ChildrenOf(form)) {
    const std::string text = TextOf(child);
    if (ClassOf(child) == "Static" && text.compare(0, 3, "Why") == 0) return text;
  }
  return "<no title label>";
}
