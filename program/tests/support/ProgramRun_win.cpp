/*
 * Starts a program and keeps its process handle for polling, waiting and clean-up. Extra variables
 * are set in the test's own environment just around CreateProcessA, because the child inherits a
 * copy of it. A null hProcess means that the start failed, and the methods test it before they use
 * the handle.
 */
#include "ProgramRun_win.h"

namespace {

constexpr DWORD PollMs = 20;

// Sets the variables of `extra` in this process and puts the earlier values back when it goes:
// a child started in between inherits them.
class EnvironmentOverlay {
 public:
  explicit EnvironmentOverlay(const ProgramRun::Environment& extra) {
    for (const auto& variable : extra) {
      char previous[4096];
      // The old value is read before the new one replaces it.
      const DWORD length =
          GetEnvironmentVariableA(variable.first.c_str(), previous, sizeof previous);
      const bool had = length > 0 && length < sizeof previous;
      saved_.push_back({variable.first, had, had ? std::string(previous, length) : std::string()});
      SetEnvironmentVariableA(variable.first.c_str(), variable.second.c_str());
    }
  }
  ~EnvironmentOverlay() {
    for (const Saved& variable : saved_) {
      // A null value removes the variable, which is right for one that was not there before.
      SetEnvironmentVariableA(variable.name.c_str(),
                              variable.had ? variable.value.c_str() : nullptr);
    }
  }
  EnvironmentOverlay(const EnvironmentOverlay&) = delete;
  EnvironmentOverlay& operator=(const EnvironmentOverlay&) = delete;

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// Carries the search through the single LPARAM of EnumWindows; accept points to the caller's
// function, which must outlive the enumeration.
struct WindowSearch {
  DWORD processId;
  const std::function<bool(HWND)>* accept;
  HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // The cheap tests come first, so accept sees only visible windows of this process.
  if (owner == search->processId && IsWindowVisible(window) && (*search->accept)(window)) {
    search->found = window;
    // FALSE stops the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& commandLine, const Environment& extra) {
  // Lives until the constructor returns, so the variables are in place during CreateProcessA and
  // restored right after.
  EnvironmentOverlay environment(extra);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string mutableLine = commandLine;
  if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    // Back to null handles, the state that the other methods read as not started.
    process_ = PROCESS_INFORMATION();
  }
}

ProgramRun::~ProgramRun() {
  if (!process_.hProcess) return;
  if (Running()) {
    TerminateProcess(process_.hProcess, 259);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

bool ProgramRun::Running() const {
  // A zero timeout only asks for the state: WAIT_TIMEOUT means that the process has not ended.
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

HWND ProgramRun::WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  while (process_.hProcess) {
    WindowSearch search = {process_.dwProcessId, &accept, nullptr};
    EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    // The look comes before the time check, so even a timeoutMs of 0 searches once.
    if (search.found) return search.found;
    if (GetTickCount() - start >= timeoutMs) break;
    // Serves as the pause between looks, yet ends at once when the process does.
    if (WaitForSingleObject(process_.hProcess, PollMs) == WAIT_OBJECT_0) break;
  }
  return nullptr;
}

bool ProgramRun::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const {
  if (!process_.hProcess) return false;
  // On a timeout exitCode is left as the caller had it.
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, &exitCode);
  return true;
}
