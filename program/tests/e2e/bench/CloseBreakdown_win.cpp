/*
 * Runs a program once against an optional server, closes its window and measures how long each
 * part of the close takes, then reduces many such runs to medians. The window and process steps
 * are polled here, while the network steps are stamped by the server's own thread on the same
 * clock, so both can be subtracted from one starting moment. The server is therefore reset before
 * the program starts and read only after it has exited. A run that is given up early keeps what it
 * measured so far, with ok still false.
 */
#include "CloseBreakdown_win.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>

#include "WindowText_win.h"

namespace {

struct VisibleSearch {
  DWORD processId;
  HWND found;
};

// Returning FALSE ends the enumeration, so the first visible top-level window of the process wins;
// its hidden windows are passed over.
BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<VisibleSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindUninstallButton(HWND window, LPARAM parameter) {
  if (ClassOf(window) == "Button" && TextOf(window) == "Uninstall") {
    *reinterpret_cast<HWND*>(parameter) = window;
    return FALSE;
  }
  return TRUE;
}

// Keeps -1 as the mark of a step that did not happen: with start 5000, a stamp of 5012 gives 12,
// but -1 stays -1 instead of becoming -5001.
double Since(double start, double stamp) { return stamp < 0 ? -1 : stamp - start; }

}  // namespace

CloseSteps TimeOneClose(const std::string& commandLine, const ProgramRun::Environment& environment,
                        TimedServer* server, CloseBy closeBy, bool samplePeak) {
  CloseSteps steps;
  if (server) server->Reset();
  const double started = NowMs();
  ProgramRun process(commandLine, environment);
  if (!process.Started()) return steps;
  VisibleSearch search = {process.ProcessId(), nullptr};
  while (!search.found && NowMs() - started < 20000 &&
         WaitForSingleObject(process.Process(), 0) == WAIT_TIMEOUT) {
    EnumWindows(&FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(1);
  }
  if (!search.found) return steps;
  steps.startToVisible = NowMs() - started;
  // The first painting and whatever else follows the start is over before the close is timed.
  Sleep(300);
  HWND button = nullptr;
  if (closeBy == CloseBy::Button) {
    EnumChildWindows(search.found, &FindUninstallButton, reinterpret_cast<LPARAM>(&button));
    if (!button) return steps;
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  const double closed = NowMs();
  if (button) {
    // Posted rather than sent: a sent message would hold this thread until the window had handled
    // it, and the hiding could not be observed meanwhile.
    PostMessageA(button, BM_CLICK, 0, 0);
  } else {
    PostMessageA(search.found, WM_CLOSE, 0, 0);
  }
  double hidden = -1;
  // The wait of 1 ms is also the polling interval. If the process ends before a poll sees the
  // window invisible, the hide step stays -1.
  while (WaitForSingleObject(process.Process(), 1) == WAIT_TIMEOUT) {
    if (hidden < 0 && !IsWindowVisible(search.found)) hidden = NowMs();
    if (samplePeak && GetProcessMemoryInfo(process.Process(), &memory, sizeof memory)) {
      steps.peakWorkingSet = std::max<std::size_t>(steps.peakWorkingSet, memory.PeakWorkingSetSize);
    }
    if (NowMs() - closed > 20000) return steps;
  }
  steps.exit = NowMs() - closed;
  steps.hide = Since(closed, hidden);
  if (server) {
    // The server notes the client's close on its own thread; it comes within moments of the exit.
    for (int i = 0; i < 200 && server->Last().clientClosed < 0; ++i) Sleep(5);
    const TimedServer::Stamps stamps = server->Last();
    steps.connect = Since(closed, stamps.connected);
    steps.send = Since(closed, stamps.requested);
    steps.firstByte = Since(closed, stamps.replied);
    steps.destroy = Since(closed, stamps.clientClosed);
    steps.endlessBytes = stamps.endlessBytes;
  }
  steps.ok = true;
  return steps;
}

CloseSteps MedianSteps(const std::vector<CloseSteps>& runs) {
  auto median = [&runs](double CloseSteps::*step) {
    std::vector<double> values;
    for (const CloseSteps& run : runs) {
      // Each step has its own set of values, so a run that lacks one step still counts for the
      // others.
      if (run.*step >= 0) values.push_back(run.*step);
    }
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: 1, 2, 3, 9 gives index 2, so
    // 3.
    return values[values.size() / 2];
  };
  CloseSteps result;
  result.ok = !runs.empty();
  result.startToVisible = median(&CloseSteps::startToVisible);
  result.hide = median(&CloseSteps::hide);
  result.connect = median(&CloseSteps::connect);
  result.send = median(&CloseSteps::send);
  result.firstByte = median(&CloseSteps::firstByte);
  result.destroy = median(&CloseSteps::destroy);
  result.exit = median(&CloseSteps::exit);
  // These two are maxima over the runs, not medians.
  for (const CloseSteps& run : runs) {
    result.peakWorkingSet = std::max(result.peakWorkingSet, run.peakWorkingSet);
    result.endlessBytes = std::max(result.endlessBytes, run.endlessBytes);
  }
  return result;
}
