// libFuzzer target: ParseUrl on arbitrary bytes. Aborts on the first broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LeadingInteger.h"
#include "UpperAscii.h"
#include "NthWord.h"
#include "UrlParts.h"

namespace {

const char kKeptUser[] = "\x01kept-user";
const char kKeptPassword[] = "\x01kept-password";
const int kKeptPort = 123456789;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
  }
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutScheme(const std::string& url) {
  return UpperAscii(url.substr(0, 7)) == "HTTP://" ? url.substr(7) : url;
}

UrlParts Parse(const std::string& url) {
  UrlParts parts;
  parts.UserName = kKeptUser;
  parts.Password = kKeptPassword;
  parts.Port = kKeptPort;
  ParseUrl(url, parts);
  return parts;
}

// The splitting as it was before the user part and the port were confined to the authority:
// an "@" or ":" anywhere counted. For URLs without "@" or ":" after the first "/" both must agree.
UrlParts ParseAnywhere(const std::string& url) {
  UrlParts parts;
  parts.UserName = kKeptUser;
  parts.Password = kKeptPassword;
  parts.Port = kKeptPort;
  std::string u = WithoutScheme(url);
  const std::string userPart = NthWord(u, '@', 1);
  if (userPart != u) {
    parts.UserName = NthWord(userPart, ':', 1);
    parts.Password = NthWord(userPart, ':', 2);
    u = NthWord(u, '@', 2);
  }
  const std::string portText = NthWord(u, ':', 2);
  if (!portText.empty()) {
    parts.Port = LeadingInteger(portText);
    // The port text starts at the second ":"-word; find it as the walk of NthWord would.
    std::string::size_type start = u.find_first_not_of(':');
    start = u.find_first_not_of(':', u.find(':', start));
    const std::string::size_type pathStart = u.find('/', start);
    u = NthWord(u, ':', 1) + (pathStart == std::string::npos ? std::string() : u.substr(pathStart));
  }
  parts.Host = NthWord(u, '/', 1);
  if (parts.Host.empty()) parts.Host = u;
  parts.Path = u.substr(parts.Host.size());
  if (parts.Path.empty()) parts.Path = "/";
  return parts;
}

void CheckAnyUrl(const std::string& url) {
  const UrlParts parts = Parse(url);
  Require(!parts.Path.empty(), "Path is never empty");
  Require(parts.Path == "/" || EndsWith(url, parts.Path), "Path is \"/\" or the end of the URL");
  Require(Contains(url, parts.Host), "Host is part of the URL");
  Require(parts.Host.find('/') == std::string::npos ||
              parts.Host.find_first_not_of('/') == std::string::npos,
          "Host holds no \"/\" unless it is nothing but \"/\"");

  const std::string rest = WithoutScheme(url);
  const std::string authority = rest.substr(0, rest.find('/'));
  if (authority.find('@') == std::string::npos) {
    Require(parts.UserName == kKeptUser && parts.Password == kKeptPassword,
            "no \"@\" in the authority: the user part is kept");
  } else {
    Require(Contains(authority, parts.UserName) && Contains(authority, parts.Password),
            "user name and password come from the authority");
    Require(parts.UserName.find_first_of("@:") == std::string::npos &&
                parts.Password.find_first_of("@:") == std::string::npos,
            "user name and password hold neither \"@\" nor \":\"");
  }
  if (authority.find(':') == std::string::npos) {
    Require(parts.Port == kKeptPort, "no \":\" in the authority: the port is kept");
  }

  // Two "@" in the authority, or one in front, differ on purpose: the path after the authority is
  // kept, where the older rule took the second "@"-word of the whole URL.
  const std::string::size_type slash = rest.find('/');
  const bool plainUserPart =
      authority.find('@') == authority.rfind('@') && (authority.empty() || authority[0] != '@');
  if (plainUserPart &&
      (slash == std::string::npos || rest.find_first_of("@:", slash) == std::string::npos)) {
    const UrlParts old = ParseAnywhere(url);
    Require(parts.Host == old.Host && parts.Path == old.Path && parts.Port == old.Port &&
                parts.UserName == old.UserName && parts.Password == old.Password,
            "without \"@\" or \":\" after the first \"/\" the result is unchanged");
  }
}

// "http://" host "/" path for a host of plain bytes: whatever the path holds ("@", ":", "%",
// any byte), host and path come back as they went in and nothing else is written.
void CheckComposedUrl(const std::string& hostBytes, const std::string& pathBytes) {
  std::string host;
  for (char byte : hostBytes) {
    if (byte != '@' && byte != ':' && byte != '/') host += byte;
  }
  if (host.empty()) return;
  const UrlParts parts = Parse("http://" + host + "/" + pathBytes);
  Require(parts.Host == host, "composed URL: Host as composed");
  Require(parts.Path == "/" + pathBytes, "composed URL: Path as composed");
  Require(parts.UserName == kKeptUser && parts.Port == kKeptPort,
          "composed URL: no user part and no port");
  const UrlParts withPort = Parse("HTTP://" + host + ":8080/" + pathBytes);
  Require(withPort.Host == host && withPort.Port == 8080 && withPort.Path == "/" + pathBytes,
          "composed URL with port: host, port and path as composed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckAnyUrl(input);
  const std::string::size_type cut = input.find('\0');
  if (cut != std::string::npos) CheckComposedUrl(input.substr(0, cut), input.substr(cut + 1));
  return 0;
}
