#pragma once

#include <functional>
#include <string>

namespace stats {

// How much an event of the server's log matters, with syslog's numbers (RFC 5424), which are what
// the journal reads from a "<N>" line prefix and what `journalctl -p` selects by. Only the ones
// the server uses are named.
enum class LogPriority {
  Error = 3,    // something failed: the database, a route, a read; the maker should look
  Warning = 4,  // the server protects itself (a budget is full) and goes on
  Notice = 5,   // normal but worth seeing: the end of an outage, a dashboard left off
  Info = 6,     // start, stop, where it listens, routine work done
};

// Where a layer's events go: one call per event, the text one line without its time (the log
// adds the time or the priority prefix, whichever the host wants). May be called from any thread.
using EventLogger = std::function<void(LogPriority priority, const std::string& text)>;

}  // namespace stats
