#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurlTransport.h"
#include "PushService.h"

namespace stats {

// The settings of pushing what changed: the webhooks of `serve`, and the digest's mail, which
// `serve` sends weekly and `digest` on demand.
struct PushOptions {
  std::vector<std::string> webhooks;
  std::string publicUrl;  // empty: the dashboard's own listener, as http://HOST:PORT/
  std::string smtpUrl;    // empty: no digest
  std::vector<std::string> digestTo;
  std::string digestFrom;
  std::string credentialsFile;  // empty: no SMTP AUTH
  std::string caFile;  // the authorities TLS peers are checked against; empty: the system's
  std::string weekday = "mon";
  int hour = 8;
};

// CLI11's check of a mail address flag: "" for a plain address (IsPlainMailAddress), else why.
std::string CheckAddress(const std::string& address);

// --public-url, --digest-smtp, --digest-from, --digest-credentials-file and --push-ca-file (with
// their environment variables), for `serve` and `digest`.
void AddMailFlags(CLI::App& command, PushOptions& options);
// --alert-webhook, --digest-to, --digest-weekday and --digest-hour, and the mail flags, for
// `serve`. The options object must outlive the parse.
void AddPushFlags(CLI::App& serve, PushOptions& options);

// The SMTP server of the options, with the user and password of the credentials file (its first
// line the user, its second the password) and the authorities of --push-ca-file. Throws
// std::runtime_error when the file cannot be read.
MailServer MailServerOf(const PushOptions& options);

// The pushing service of `serve`, started, or nullptr when no webhook and no digest is set.
// Throws std::runtime_error for a digest without its addresses or an unreadable credentials
// file. `dashboardUrl` is --public-url or what the server found for it.
std::unique_ptr<PushService> StartPushService(const PushOptions& options,
                                              const std::string& database,
                                              const std::string& dashboardUrl,
                                              const EventLogger& log);

}  // namespace stats
