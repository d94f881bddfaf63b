#pragma once

#include <cstdint>
#include <string>

// What stands in for the mail fallback when no mail program can be opened: the answer would
// otherwise be lost without a word, so the user is shown where to send it and what to send, in a
// form that can be copied into any mail.

// Whether ShellExecuteA opened its file: its result is an instance value above 32 on success and
// an error code of 32 or below otherwise (no program for mailto:, a program that is missing).
constexpr bool ShellOpenSucceeded(std::intptr_t shellExecuteResult) {
  return shellExecuteResult > 32;
}

// The sentence above the text.
inline constexpr char UnsentReportIntro[] =
    "Your answer could not be sent, and no mail program could be opened for it. If you want to "
    "send it yourself, please copy this text (Ctrl+C) into a mail:";

// The text to copy: the mailbox, the subject and the reason text as they stand (not encoded), on
// lines of their own, with CR LF between them as Windows text has it.
std::string UnsentReportMailText(const std::string& mailbox, const std::string& productCode,
                                 const std::string& reasonText);
