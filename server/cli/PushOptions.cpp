/*
 * Declares the flags for webhooks and the mailed digest, checks their form during the parse and
 * turns the parsed values into a running push service. The checks look at one value at a time;
 * whether the digest's flags fit together is decided later, in StartPushService. The credentials
 * file is likewise opened only then, by MailServerOf, so a bad file shows up as a
 * std::runtime_error and not as a parse error.
 */
#include "PushOptions.h"

#include <fstream>
#include <stdexcept>

#include "DigestSchedule.h"
#include "FlagRange.h"
#include "MailMessage.h"

namespace stats {

namespace {

std::string CheckWebhook(const std::string& url) {
  const bool http = url.rfind("http://", 0) == 0 && url.size() > 7;
  const bool https = url.rfind("https://", 0) == 0 && url.size() > 8;
  return http || https ? std::string() : "expected an http:// or https:// URL";
}

std::string CheckSmtp(const std::string& url) {
  const bool smtp = url.rfind("smtp://", 0) == 0 && url.size() > 7;
  const bool smtps = url.rfind("smtps://", 0) == 0 && url.size() > 8;
  return smtp || smtps ? std::string() : "expected smtp://HOST:PORT or smtps://HOST:PORT";
}

}  // namespace

std::string CheckAddress(const std::string& address) {
  return IsPlainMailAddress(address) ? std::string() : "expected a plain address, name@host";
}

void AddMailFlags(CLI::App& command, PushOptions& options) {
  // CheckWebhook serves here too, since a link base has the same form as a webhook. CLI11 runs a
  // check only on a value that was given, so leaving the flag out keeps publicUrl empty.
  command
      .add_option("--public-url", options.publicUrl,
                  "The dashboard's address as the maker opens it (https://stats.example.com/), "
                  "for the links of alerts and digests (default: http:// and the dashboard's "
                  "listener)")
      ->envname("UNINSTALL_STATS_PUBLIC_URL")
      ->check([](const std::string& url) { return CheckWebhook(url); });
  command
      .add_option("--digest-smtp", options.smtpUrl,
                  "The mail server of the digest, smtp://HOST:PORT (STARTTLS when it offers it) "
                  "or smtps://HOST:PORT")
      ->envname("UNINSTALL_STATS_DIGEST_SMTP")
      ->check([](const std::string& url) { return CheckSmtp(url); });
  command.add_option("--digest-from", options.digestFrom, "The digest's sender address")
      ->envname("UNINSTALL_STATS_DIGEST_FROM")
      ->check([](const std::string& address) { return CheckAddress(address); });
  command
      .add_option("--digest-credentials-file", options.credentialsFile,
                  "A file whose first line is the mail server's user name and second its "
                  "password (default: no login)")
      ->envname("UNINSTALL_STATS_DIGEST_CREDENTIALS_FILE");
  command
      .add_option("--push-ca-file", options.caFile,
                  "A PEM file of the certificate authorities that https:// webhooks and the mail "
                  "server's TLS are checked against, instead of the system's (a private CA's; "
                  "default: the system's)")
      ->envname("UNINSTALL_STATS_PUSH_CA_FILE")
      ->check(CLI::ExistingFile);
}

void AddPushFlags(CLI::App& serve, PushOptions& options) {
  serve
      .add_option("--alert-webhook", options.webhooks,
                  "POST each new finding (a reason whose share rose significantly in the last 7 "
                  "days) once as JSON to this http:// or https:// URL, retried until it is taken; "
                  "repeat for several (default: none)")
      ->envname("UNINSTALL_STATS_ALERT_WEBHOOK")
      ->check([](const std::string& url) { return CheckWebhook(url); });
  AddMailFlags(serve, options);
  serve
      .add_option("--digest-to", options.digestTo,
                  "Mail the weekly digest to this address (with --digest-smtp and "
                  "--digest-from); repeat for several (default: no digest)")
      ->envname("UNINSTALL_STATS_DIGEST_TO")
      ->check([](const std::string& address) { return CheckAddress(address); });
  serve
      .add_option("--digest-weekday", options.weekday,
                  "The day the digest goes, mon ... sun (UTC), covering the 7 days before it")
      ->envname("UNINSTALL_STATS_DIGEST_WEEKDAY")
      ->check([](const std::string& day) {
        // A value that passes here can be parsed again, which StartPushService relies on when it
        // dereferences ParseWeekday's result.
        return ParseWeekday(day) ? std::string() : "expected mon, tue, wed, thu, fri, sat or sun";
      })
      ->capture_default_str();
  serve.add_option("--digest-hour", options.hour, "The hour the digest goes (UTC), 0 to 23")
      ->envname("UNINSTALL_STATS_DIGEST_HOUR")
      ->check(WholeNumberFrom(0, 23))
      ->capture_default_str();
}

MailServer MailServerOf(const PushOptions& options) {
  MailServer server;
  server.url = options.smtpUrl;
  server.caFile = options.caFile;
  // Without a file the user and password stay empty, which stands for no login.
  if (options.credentialsFile.empty()) return server;
  std::ifstream file(options.credentialsFile);
  if (!file) throw std::runtime_error("cannot read " + options.credentialsFile);
  // The two reads depend on the order of the lines. If the file ends after the first line, the
  // password simply stays empty.
  std::getline(file, server.user);
  std::getline(file, server.password);
  // getline removes the "\n" but leaves the "\r" of a file with Windows line ends: "joe\r\n" is
  // read as "joe\r" and becomes "joe" here. Without this the server would be sent a wrong name or
  // password.
  for (std::string* line : {&server.user, &server.password}) {
    if (!line->empty() && line->back() == '\r') line->pop_back();
  }
  if (server.user.empty()) {
    throw std::runtime_error(options.credentialsFile +
                             " holds no user name (first line: the user, second: the password)");
  }
  return server;
}

std::unique_ptr<PushService> StartPushService(const PushOptions& options,
                                              const std::string& database,
                                              const std::string& dashboardUrl,
                                              const EventLogger& log) {
  PushSettings settings;
  settings.database = database;
  settings.webhooks = options.webhooks;
  settings.caFile = options.caFile;
  settings.dashboardUrl = dashboardUrl;
  settings.log = log;
  // One digest flag is enough to count as wanting a digest, so a half-written setup such as
  // --digest-smtp alone stops the start with an error and does not quietly send nothing. The
  // weekday and the hour are left out because they have defaults, and the CA file because webhooks
  // use it too.
  const bool digest = !options.smtpUrl.empty() || !options.digestTo.empty() ||
                      !options.digestFrom.empty() || !options.credentialsFile.empty();
  if (digest) {
    if (options.smtpUrl.empty() || options.digestTo.empty() || options.digestFrom.empty()) {
      throw std::runtime_error(
          "the digest needs --digest-smtp, --digest-to and --digest-from together");
    }
    DigestSettings mail;
    mail.server = MailServerOf(options);
    mail.from = options.digestFrom;
    mail.to = options.digestTo;
    // Dereferenced without a test: the flag's check has refused other words, and the default is
    // "mon".
    mail.weekday = *ParseWeekday(options.weekday);
    mail.hour = options.hour;
    settings.digest = mail;
  }
  // With neither webhooks nor a digest there is nothing to run, so callers must expect a null
  // pointer.
  if (settings.webhooks.empty() && !settings.digest) return nullptr;
  // `settings` is moved from here; the log line below therefore reads `options`.
  auto service = std::make_unique<PushService>(std::move(settings));
  service->Start();
  // An EventLogger may be empty, and calling an empty one would throw. With one webhook and two
  // recipients the line reads "alerts: 1 webhook, a digest each mon at 8:00 UTC to 2 addresses;
  // links to" and the address.
  if (log) {
    log(LogPriority::Info, "alerts: " + std::to_string(options.webhooks.size()) +
        (options.webhooks.size() == 1 ? " webhook" : " webhooks") +
        (digest ? ", a digest each " + options.weekday + " at " + std::to_string(options.hour) +
                      ":00 UTC to " + std::to_string(options.digestTo.size()) +
                      (options.digestTo.size() == 1 ? " address" : " addresses")
                : std::string()) +
        "; links to " + dashboardUrl);
  }
  return service;
}

}  // namespace stats
