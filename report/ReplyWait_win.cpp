#include "ReplyWait_win.h"

#include <windows.h>

#include "ElapsedTime.h"

std::uint32_t SystemTicks() { return GetTickCount(); }

void WaitForReply(ReportDialog& dialog, std::uint32_t start, std::uint32_t limitMs,
                  TickSource ticks) {
  while (dialog.WaitingForReply()) {
    const std::uint32_t remaining = RemainingMs(start, ticks(), limitMs);
    if (remaining == 0) return;
    // One message at a time, with a look at the clock before each: a server that sends without
    // pause keeps the queue from ever emptying, and must not hold the wait past its limit.
    if (dialog.DispatchOneMessage()) continue;
    // MWMO_INPUTAVAILABLE: wake also for input that an earlier look at the queue has seen but
    // left there, so that nothing waiting is slept over. Any message (a socket notification, the
    // dialog's input, a posted close) ends the block; so does the end of the time.
    MsgWaitForMultipleObjectsEx(0, nullptr, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}
