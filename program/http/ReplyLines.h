#pragma once

#include <string>
#include <vector>

// The members of an HTTP client that the taking of reply lines reads and writes. The client
// keeps them as its own plain fields; this view lets the decisions run on plain values.
struct ReplyFields {
  int& StatusCode;
  bool& InBody;
  std::vector<std::string>& HeaderLines;
  std::vector<std::string>& BodyLines;
  bool& Stopped;
};

// Takes one received line, line being the bytes before its LF. The text taken of it is its
// first run of bytes other than CR, so a CR before the LF and anything after a CR inside the
// line are dropped. In this order: a text that contains "Connection: close" (case-sensitive,
// anywhere) sets Stopped; one that begins with "<" sets InBody; the text is appended to
// BodyLines while InBody is set, else to HeaderLines; one that begins with "HTTP/1." sets
// StatusCode to the number its second blank-separated word begins with (0 without digits).
// It does not look at Stopped: the caller stops taking lines once it is set.
void TakeReplyLine(const std::string& line, ReplyFields fields);

// Takes every complete line that source holds, until Stopped is set. LineSource is the socket's
// receive buffer or anything with its two operations: int BufferedCount() and
// std::string ReadLine(char delimiter), which returns the bytes before the first delimiter and
// removes them with it, or returns empty text and removes nothing when no delimiter is
// buffered. An empty result is told apart from an empty line by the count, so a partial last
// line stays buffered, whole, for a later call.
template <typename LineSource>
void TakeReplyLines(LineSource& source, ReplyFields fields) {
  while (!fields.Stopped && source.BufferedCount() > 0) {
    const int before = source.BufferedCount();
    const std::string line = source.ReadLine('\n');
    if (source.BufferedCount() == before) break;
    TakeReplyLine(line, fields);
  }
}
