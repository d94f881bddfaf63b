#pragma once

#include <cstdint>

#include "ReportDialog.h"

// The report's wait for the server: dispatching the thread's messages from inside the close
// handler, so that the dialog stays responsive and the socket notifications that drive the client
// are handled.

// Where the wait reads the time: GetTickCount in the program; tests give another counter (one
// that wraps during the wait, for instance).
using TickSource = std::uint32_t (*)();

// GetTickCount.
std::uint32_t SystemTicks();

// Blocks the thread until a message arrives in its queue or timeoutMs have passed; false when
// the system refused the wait. The program's is MsgWaitForMultipleObjects, which every Win32
// system has, with a wake mask of the bits that Windows 95 and NT 4.0 know; tests give one that
// fails.
using MessageWait = bool (*)(std::uint32_t timeoutMs);
bool SystemMessageWait(std::uint32_t timeoutMs);

// How long the wait sleeps instead when the system refuses to block: short enough that a reply
// is seen at once, long enough that the loop keeps a processor idle, never past the time left.
constexpr std::uint32_t FailedWaitSleepMaxMs = 10;
constexpr std::uint32_t FailedWaitSleepMs(std::uint32_t remainingMs) {
  return remainingMs < FailedWaitSleepMaxMs ? remainingMs : FailedWaitSleepMaxMs;
}

// As long as dialog.WaitingForReply() is true and fewer than limitMs have passed since start
// (unsigned 32-bit difference of ticks() readings), dispatches the thread's waiting messages one
// at a time through dialog.DispatchOneMessage(), testing both again before each, so that it
// returns once the time has run out even while messages are still queued. When the queue is
// empty it blocks in wait until a message arrives or the remaining time has run out, so an
// unanswered wait does not keep a processor busy; when wait fails, it sleeps
// FailedWaitSleepMs instead and looks again. Returns at once when the flag is already clear or
// the time already over.
void WaitForReply(ReportDialog& dialog, std::uint32_t start, std::uint32_t limitMs,
                  TickSource ticks, MessageWait wait = SystemMessageWait);
