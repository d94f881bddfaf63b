#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace stats {

// The network side of pushing, over libcurl (Debian's): one blocking call per delivery, on the
// caller's thread, each with its own easy handle and bounded in time. Nothing here decides what
// to send or when.
//
// TLS (https://, smtps://, STARTTLS) always checks the peer: its certificate must chain to a
// trusted authority and name the URL's host, or nothing is sent. `caFile` below names a PEM file
// of the authorities to trust instead of the system's store (a private CA's); empty: the
// system's (Debian's /etc/ssl/certs). There is no way to turn the check off.

struct DeliveryResult {
  bool delivered = false;
  std::string error;  // why not, in words ("HTTP 503", curl's message)
};

// POSTs `json` as application/json to an http:// or https:// `url`; delivered on a 2xx answer.
// No redirect is followed. At most 10 s to connect and `timeout` in all.
DeliveryResult PostJson(const std::string& url, const std::string& json,
                        const std::string& caFile = "",
                        std::chrono::seconds timeout = std::chrono::seconds(30));

struct MailServer {
  std::string url;             // smtp://host:port (STARTTLS when the server offers it) or smtps://
  std::string user, password;  // empty: no AUTH
  std::string caFile;          // empty: the system's authorities
};

// Sends `message` (RFC 5322 text with CRLF line ends) from `from` to each of `to`.
DeliveryResult SendMail(const MailServer& server, const std::string& from,
                        const std::vector<std::string>& to, const std::string& message,
                        std::chrono::seconds timeout = std::chrono::seconds(60));

// A URL as a log line may show it: scheme, host and port, the path (which often holds a
// webhook's secret) left out.
std::string UrlForLog(const std::string& url);

}  // namespace stats
