#pragma once

#include <string>

#include "LogPriority.h"

namespace stats {

// Writes one event to standard error, in the style the host wants (LogLineFormat.h): under
// systemd's journal without a time and with the priority's "<N>" prefix, elsewhere with the UTC
// time first. The style is decided at the first event from JOURNAL_STREAM and standard error.
// Lines from different threads never interleave (each event is one write). Texts are never about
// a sender: no client address goes into the log.
void LogEvent(LogPriority priority, const std::string& text);

}  // namespace stats
