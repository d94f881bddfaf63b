#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One run of a Windows program started by a test: its process, its windows, its end. Every wait
// is bounded; a run still going when the object goes is terminated, so no test leaves a process
// behind.
class ProgramRun {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Starts `commandLine` (the program and its arguments, as Windows hands them over), with the
  // variables of `extra` added to the test's own environment for this program only.
  explicit ProgramRun(const std::string& commandLine, const Environment& extra = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Started() const { return process_.hProcess != nullptr; }
  bool Running() const;
  HANDLE Process() const { return process_.hProcess; }
  DWORD ProcessId() const { return process_.dwProcessId; }
  DWORD ThreadId() const { return process_.dwThreadId; }

  // The first visible top-level window of the process that `accept` takes, looked for again
  // every 20 ms for up to timeoutMs; null when none came or the process ended first.
  HWND WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs) const;
  // Waits up to timeoutMs for the process to end; true with its exit code when it did.
  bool WaitForExit(DWORD timeoutMs, DWORD& exitCode) const;

 private:
  PROCESS_INFORMATION process_ = {};
};
