#pragma once

#include <string>

// Shows the text of a report that could neither be sent nor handed to a mail program, in a small
// modal dialog with a read-only edit box whose text the user can select and copy (Ctrl+C or the
// box's context menu) on every Windows version, and returns once the user has closed it. The
// thread's other windows take no input meanwhile; its messages (the socket's included) are still
// dispatched. The one window outside the socket layer that shows a failure.
void ShowUnsentReport(const std::string& mailText);

// The edit box's control identifier, for the tests that read it.
inline constexpr int UnsentReportTextId = 100;
