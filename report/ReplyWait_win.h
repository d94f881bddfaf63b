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

// As long as dialog.WaitingForReply() is true and fewer than limitMs have passed since start
// (unsigned 32-bit difference of ticks() readings), dispatches the thread's waiting messages one
// at a time through dialog.DispatchOneMessage(), testing both again before each, so that it
// returns once the time has run out even while messages are still queued. When the queue is
// empty it blocks until a message arrives or the remaining time has run out, so an unanswered
// wait does not keep a processor busy. Returns at once when the flag is already clear or the
// time already over.
void WaitForReply(ReportDialog& dialog, std::uint32_t start, std::uint32_t limitMs,
                  TickSource ticks);
