#pragma once

#include <string>

namespace stats {

// Writes one event to standard error as one line: the UTC time, then the text. Lines from
// different threads never interleave (each is one write). Texts are never about a sender: no
// client address goes into the log.
void LogEvent(const std::string& text);

}  // namespace stats
