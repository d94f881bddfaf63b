#pragma once

#include <string>

// What a URL names for the HTTP client. ParseUrl fills it in place, so that the fields a URL does
// not carry keep the values they had: the client passes in its current user name, password and
// port (80 for a new client) and takes all five back.
struct UrlParts {
  std::string Host;
  std::string Path;
  std::string UserName;
  std::string Password;
  int Port = 80;
};

// Splits url into the parts of parts. Host and Path are always written; UserName and Password
// only when the URL has a user part, Port only when it has a port.
//
// A leading "http://" in any mix of cases is dropped; no other scheme is known, so "https://h/x"
// is host "https" with the port text "//h/x" (port 0). The authority is the text up to the first
// "/" (all of it when there is none). Only the authority can carry a user part (ending at its
// first "@": user name up to the first ":", password after it, cut at a second ":"; what follows
// a second "@" is lost) and a port (after its first ":": an optional sign and decimal digits,
// 0 without digits, not checked against 1..65535). An "@" or ":" after the first "/" belongs to
// the path, which matters because the statistics URL carries the user's own text unescaped "@".
// Host is what is left of the authority, or, when that is empty, the first "/"-word of the path;
// Path is the rest of the URL after Host, "/" when that is empty. The query stays in Path as it
// is, unencoded.
void ParseUrl(const std::string& url, UrlParts& parts);
