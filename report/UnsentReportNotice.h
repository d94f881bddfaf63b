#pragma once

#include <cstdint>
#include <string>

// What stands in for the mail fallback when no mail program can be opened: the answer would
// otherwise be lost without a word, so the user is shown where to send it and what to send.

// Whether ShellExecuteA opened its file: its result is an instance value above 32 on success and
// an error code of 32 or below otherwise (no program for mailto:, a program that is missing).
constexpr bool ShellOpenSucceeded(std::intptr_t shellExecuteResult) {
  return shellExecuteResult > 32;
}

// The notice's text: the mailbox, the subject and the reason text as they stand (not encoded),
// each on lines of their own so that they can be copied from the box.
std::string UnsentReportNotice(const std::string& mailbox, const std::string& productCode,
                               const std::string& reasonText);
