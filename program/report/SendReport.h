#pragma once

#include <cstdint>

#include "ReportDialog.h"
#include "WireContract.h"

// The report dispatch: the survey dialog's close handler.

// The longest wait for the server's confirmation, counted from before the request is started.
inline constexpr std::uint32_t ReplyTimeoutMs = wire::ReplyWaitMs;
// The second, bounded wait after the stop request, counted from the same start.
inline constexpr std::uint32_t StopGraceMs = 100;

// Sends the dialog's answer as one statistics request, waits for the server's "OK" while
// dispatching the thread's messages (at most ReplyTimeoutMs), opens the prepared mail message when
// the report was not confirmed (and, when no mail program opens, shows the mailbox and the text to
// copy until the user closes that window), and releases everything it made. With no reason checked
// it returns at once, sending nothing. permitClose is left as it comes (set): the close always
// proceeds. sender (the form) is not used.
//
// Runs on the GUI thread. The dialog's handlers run inside its wait, so it may be entered again
// (a second close of a dialog that is still visible); each run has its own client, and the
// notifications of both clear the one WaitingForReply flag. No notification of its client reaches
// the dialog after it has returned.
void SendReport(ReportDialog& dialog, const void* sender, bool& permitClose);
