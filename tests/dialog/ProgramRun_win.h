#pragma once

#include <windows.h>

#include <string>

// One run of Uninstall.exe started by a test: its process, its dialog window, its end. Every
// wait is bounded; a run still going when the object goes is terminated, so no test leaves a
// process behind.
class ProgramRun {
 public:
  // Starts `commandLine` (the program and its arguments, as Windows hands them over).
  explicit ProgramRun(const std::string& commandLine);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return process_.hProcess != nullptr; }
  // The process's visible dialog, waited for up to timeoutMs; null if none came.
  HWND WaitForDialog(DWORD timeoutMs);
  // Waits up to timeoutMs for the process to end; true with its exit code when it did.
  bool WaitForExit(DWORD timeoutMs, DWORD& exitCode);
  DWORD ThreadId() const { return process_.dwThreadId; }

 private:
  PROCESS_INFORMATION process_ = {};
};

// The command line that starts the program built next to the test, with `arguments` after it.
std::string UninstallCommand(const std::string& arguments);

// The text of the dialog's question label (the child static whose text begins with "Why").
std::string TitleOfDialog(HWND form);
