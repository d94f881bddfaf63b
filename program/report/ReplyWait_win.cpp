#include "ReplyWait_win.h"

#include <windows.h>

#include "ElapsedTime.h"

namespace {

// What wakes the wait: every kind of message, with the bits that Windows 95 and NT 4.0 know
// (their QS_ALLINPUT, 0xFF). The bits of later systems (QS_RAWINPUT of XP, QS_TOUCH and
// QS_POINTER of 8) are left out on purpose: a system that does not know a bit refuses the whole
// call (Windows 2000 refuses QS_RAWINPUT), and then the wait would return at once every time.
// Spelled out bit by bit because the mingw-w64 headers put QS_RAWINPUT into QS_ALLINPUT even for
// the oldest target (0x04FF), unlike the Windows SDK's, which add it from XP on.
constexpr DWORD WakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER |
                           QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY;
static_assert(WakeMask == 0xFF, "QS_ALLINPUT of the Windows 95 and NT 4.0 headers");

}  // namespace

std::uint32_t SystemTicks() { return GetTickCount(); }

bool SystemMessageWait(std::uint32_t timeoutMs) {
  // MsgWaitForMultipleObjects wakes for messages that arrived since the thread last looked at
  // its queue; the wait is entered only after a look that found the queue empty, so no message
  // that is already there is slept over.
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs, WakeMask) != WAIT_FAILED;
}

void WaitForReply(ReportDialog& dialog, std::uint32_t start, std::uint32_t limitMs,
                  TickSource ticks, MessageWait wait) {
  while (dialog.WaitingForReply()) {
    const std::uint32_t remaining = RemainingMs(start, ticks(), limitMs);
    if (remaining == 0) return;
    // One message at a time, with a look at the clock before each: a server that sends without
    // pause keeps the queue from ever emptying, and must not hold the wait past its limit.
    if (dialog.DispatchOneMessage()) continue;
    // Any message (a socket notification, the dialog's input, a posted close) ends the block;
    // so does the end of the time. A wait that the system refuses must not turn the loop into
    // a spin for the rest of the time: the queue is then looked at again after a short sleep.
    if (!wait(remaining)) Sleep(FailedWaitSleepMs(remaining));
  }
}
