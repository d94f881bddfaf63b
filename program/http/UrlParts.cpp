#include "UrlParts.h"

#include "LeadingInteger.h"
#include "UpperAscii.h"
#include "NthWord.h"

namespace {

// Where the second ":"-word of u begins, when the ":" before it stands ahead of the first "/"
// (in the authority); npos otherwise. The word itself may run on past that "/": "https://h/x"
// has the port text "//h/x".
std::string::size_type PortTextStart(const std::string& u) {
  const std::string::size_type first = u.find_first_not_of(':');
  if (first == std::string::npos) return std::string::npos;
  const std::string::size_type colon = u.find(':', first);
  if (colon == std::string::npos || colon > u.find('/')) return std::string::npos;
  return u.find_first_not_of(':', colon);
}

}  // namespace

void ParseUrl(const std::string& url, UrlParts& parts) {
  std::string u = url;
  const std::string scheme = "HTTP://";
  if (UpperAscii(u.substr(0, scheme.size())) == scheme) u.erase(0, scheme.size());

  const std::string::size_type slash = u.find('/');
  std::string authority = u.substr(0, slash);
  const std::string rest = slash == std::string::npos ? std::string() : u.substr(slash);
  if (authority.find('@') != std::string::npos) {
    const std::string userPart = NthWord(authority, '@', 1);
    parts.UserName = NthWord(userPart, ':', 1);
    parts.Password = NthWord(userPart, ':', 2);
    authority = NthWord(authority, '@', 2);
  }
  u = authority + rest;

  const std::string::size_type portStart = PortTextStart(u);
  if (portStart != std::string::npos) {
    parts.Port = LeadingInteger(u.substr(portStart, u.find(':', portStart) - portStart));
    const std::string::size_type pathStart = u.find('/', portStart);
    u = NthWord(u, ':', 1) + (pathStart == std::string::npos ? std::string() : u.substr(pathStart));
  }

  parts.Host = NthWord(u, '/', 1);
  if (parts.Host.empty()) parts.Host = u;
  parts.Path = u.substr(parts.Host.size());
  if (parts.Path.empty()) parts.Path = "/";
}
