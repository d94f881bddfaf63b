#pragma once

#include <string>
#include <vector>

// Before ProgramRun_win.h: winsock2.h must come before windows.h.
#include "TimedServer_win.h"
// After it.
#include "ProgramRun_win.h"

// One timed run of a program against the benchmark's TimedServer: started, its window waited for
// (looked for every millisecond, so that start -> visible is measured finely), let settle, then
// closed, and each step of the close stamped. All times are milliseconds, those of the close
// counted from the moment the close was posted; -1 for a step that did not happen.
struct CloseSteps {
  bool ok = false;
  double startToVisible = -1;
  double hide = -1;                // the window became invisible
  double connect = -1;             // the server took the connection
  double send = -1;                // the whole request had reached the server
  double firstByte = -1;           // the server had sent its reply (the client's first byte)
  double destroy = -1;             // the client closed its socket (its client and socket destroyed)
  double exit = -1;                // the process ended
  std::size_t peakWorkingSet = 0;  // sampled only when asked for
  unsigned long long endlessBytes = 0;
};

enum class CloseBy { Button, CloseMessage };

// Runs `commandLine` once. With closeBy Button the window's "Uninstall" button is clicked (the
// dialog disables it, hides and closes itself); otherwise WM_CLOSE is posted to the window. The
// server's stamps are those of the run's connection; a run without a server (server null) has
// only its start, hide and exit. samplePeak reads the peak working set every millisecond or so.
CloseSteps TimeOneClose(const std::string& commandLine, const ProgramRun::Environment& environment,
                        TimedServer* server, CloseBy closeBy, bool samplePeak);

// The median of each step over the runs (those of the step that happened).
CloseSteps MedianSteps(const std::vector<CloseSteps>& runs);
