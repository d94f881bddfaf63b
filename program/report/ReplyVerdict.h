#pragma once

#include <string>

// Whether the statistics server has confirmed a report, and whether that can still change, on
// plain values of the HttpClient.

// What the client has collected so far.
struct ReplySoFar {
  bool HasHeaderLines = false;  // HeaderLines holds at least one line
  std::string LastHeaderLine;   // its last line, when it has one
  bool InBody = false;          // a line beginning with "<" has been taken
  bool Stopped = false;         // the client takes no more lines ("Connection: close", or Stop)
  bool ServerClosed = false;    // the server has closed the connection
};

// Confirmed: the last collected line is exactly "OK" (case-sensitive, nothing around it).
bool IsConfirmed(const ReplySoFar& reply);

// The verdict can no longer change, so a completion notification may end the wait: the reply is
// confirmed, or HeaderLines can no longer grow (later lines go to BodyLines, or none is taken any
// more), or the server has closed the connection. A reply that comes in pieces is thus judged on
// all of its pieces, not on the first one.
bool IsVerdictFinal(const ReplySoFar& reply);
