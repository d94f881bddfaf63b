#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgramRun_win.h"
#include "WireContract.h"

// The bounds of the whole-program tests; none is a speed goal. The dialog comes up within
// StartBoundMs on a loaded machine. The report waits ReplyTimeoutMs for its reply, and the end of
// the process may add ExitMarginMs to that: a close that takes longer has let something other than
// the wait hold it.
constexpr unsigned StartBoundMs = 20000;
constexpr unsigned ReplyTimeoutMs = wire::ReplyWaitMs;
constexpr unsigned ExitMarginMs = 2000;

// Runs the whole program (an Uninstall.exe built for a test statistics host) as a user would,
// through its windows: finds its dialog, types, chooses, closes; then waits, bounded, for it and
// for every program that it started (the mail handler) to end.

// The mailto handler of the Wine prefix, replaced for the lifetime of the object and put back as
// it was afterwards. With an empty command the handler's command is removed (no mail program).
class MailHandlerOverride {
 public:
  explicit MailHandlerOverride(const std::string& command);
  ~MailHandlerOverride();
  MailHandlerOverride(const MailHandlerOverride&) = delete;
  MailHandlerOverride& operator=(const MailHandlerOverride&) = delete;
  bool Applied() const { return applied_; }

 private:
  bool hadCommand_ = false;
  std::string previous_;
  bool applied_ = false;
};

// One test's mail fallback, recorded: MailRecorder.exe (next to the test) is the prefix's mailto
// handler for the lifetime of the object, writing each URI it gets as a line of a record file
// named for the test, which starts empty and is deleted at the end.
class MailRecording {
 public:
  explicit MailRecording(const std::string& testName);
  ~MailRecording();
  MailRecording(const MailRecording&) = delete;
  MailRecording& operator=(const MailRecording&) = delete;
  bool Applied() const { return handler_->Applied(); }
  const std::string& RecordPath() const { return path_; }
  // Empties the record, for a test that runs the program more than once.
  void Clear() const;
  // The URIs recorded so far. The recorder is waited for with the program, but should it have
  // been missed, a mail that is expected (fewer than `expected` recorded) gets a bounded while
  // to appear.
  std::vector<std::string> Mails(std::size_t expected = 0) const;

 private:
  std::string path_;
  std::unique_ptr<MailHandlerOverride> handler_;
};

// How the dialog is closed.
enum class CloseWay { Button, EnterKey, CloseBox };

class ProgramUnderTest {
 public:
  // Starts `program` (in the test's folder) with the product-code argument; mail URIs that it
  // opens go to the file mailRecord (through the recorder's environment variable).
  ProgramUnderTest(const std::string& program, const std::string& argument,
                   const std::string& mailRecord);

  bool Started() const { return run_.Started(); }
  // Waits until the dialog is shown and its controls are found.
  bool WaitForDialog(unsigned timeoutMs);

  HWND Form() const { return form_; }
  HWND ReasonButton(const std::string& caption) const;
  HWND EditBox() const { return edit_; }
  HWND UninstallButton() const { return button_; }

  // Input as the user gives it, through the program's own message queue.
  void Type(const std::string& text);
  void Choose(const std::string& reasonCaption);
  void UncheckEveryReason();
  void Close(CloseWay way);
  // Posts WM_QUIT to the program's GUI thread.
  void PostQuit();
  // A dialog box of the program (a visible top-level window of its process of the dialog class,
  // titled "Uninstall"), looked for until timeoutMs have passed; null when none came.
  HWND WaitForDialogBox(unsigned timeoutMs) const;

  bool Running() const { return run_.Running(); }
  // Waits for the program to end; records when (ticks), its exit code, and then waits for the
  // programs that it started. False when the program or one of them is still running after
  // timeoutMs; they are then terminated, so that nothing is left behind.
  bool WaitForExit(unsigned timeoutMs);
  // After WaitForExit gave false: which of them outlasted the bound.
  std::string WhatOutlasted() const {
    return Running() ? "the program is still running"
                     : "the program ended, but one that it started (" + outlasting_ +
                           ") was still running";
  }
  DWORD ExitCode() const { return exitCode_; }
  DWORD ExitTick() const { return exitTick_; }
  // Programs that the program under test started and that were still running when it ended.
  std::size_t ChildrenSeenAtExit() const { return childrenSeenAtExit_; }

 private:
  ProgramRun run_;
  DWORD threadId_ = 0;
  HWND form_ = nullptr;
  HWND edit_ = nullptr;
  HWND button_ = nullptr;
  std::vector<HWND> reasons_;
  DWORD exitCode_ = STILL_ACTIVE;
  DWORD exitTick_ = 0;
  std::size_t childrenSeenAtExit_ = 0;
  std::string outlasting_;  // the programs of those that outlasted the bound
};

// The text of the program's box for an answer that no mail program took (its read-only edit box,
// whose identifier is 100).
std::string UnsentReportText(HWND box);

// The lines of a text file; empty when it does not exist.
std::vector<std::string> ReadLines(const std::string& path);
