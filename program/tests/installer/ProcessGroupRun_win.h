#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// One run of a command and of every process that it starts, directly or through others, held
// together in a job object. An NSIS uninstaller copies itself to the temporary folder, starts the
// copy and ends at once; the copy starts the survey, which may start the mail program. A test
// that waits for the first process alone would see none of that, so this run follows them all.
//
// Processes join the job as they are created; the job's completion port names each one, and the
// run opens it at once to keep its exit code. Wine's programs that serve the whole session (the
// explorer.exe of the desktop, its services) may join too, when the run is the first to need
// them: they are listed but never waited for. All calls come from the test's thread; every wait is
// bounded. Processes of the run still going when the object goes are terminated, so that no test
// leaves one behind.
class ProcessGroupRun {
 public:
  struct Member {
    DWORD id = 0;
    std::string image;  // the full path of its program; empty when it could not be read
    HANDLE process = nullptr;
    bool background = false;  // one of Wine's programs that serve the whole session
  };

  // Starts `commandLine` (the program and its arguments, as Windows hands them over) with the
  // test's own environment.
  explicit ProcessGroupRun(const std::string& commandLine);
  ~ProcessGroupRun();
  ProcessGroupRun(const ProcessGroupRun&) = delete;
  ProcessGroupRun& operator=(const ProcessGroupRun&) = delete;

  bool Started() const { return started_; }

  // The first visible top-level window of a member that `accept` takes, looked for again every
  // 20 ms for up to timeoutMs; null when none came.
  HWND WaitForWindow(const std::function<bool(HWND, const Member&)>& accept, DWORD timeoutMs);
  // Waits up to timeoutMs until every member but Wine's background programs has ended; false
  // when one is still running then.
  bool WaitForEnd(DWORD timeoutMs);

  // Whether a member's program has this file name (case-insensitive, "Uninstall.exe").
  bool Ran(const std::string& fileName);
  // The exit code of every member but Wine's background programs; false with the list in `what`
  // when one ended with another code than 0, or was missed (ended before it could be opened).
  bool AllEndedWithZero(std::string& what);
  // Each member as "file name: state", for failure messages.
  std::string Describe();

 private:
  // Takes the job's messages that arrive within waitMs.
  void Collect(DWORD waitMs);
  void Add(DWORD processId);

  HANDLE job_ = nullptr;
  HANDLE port_ = nullptr;
  bool started_ = false;
  std::vector<Member> members_;
  std::vector<DWORD> missed_;  // ended before the run could open them
};
