/*
 * Registers the digest subcommand and runs it. CLI11 fills a shared settings object while parsing,
 * then the callback hands it to RunDigest. That builds the complete mail from the database first
 * and only then either writes it to standard output or gives the same text to the mail server. The
 * steps rely on FailCommand not returning: each failure ends the command there.
 */
#include "DigestCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CommandLineErrors.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "DigestSchedule.h"
#include "PushOptions.h"
#include "PushService.h"
#include "UtcDay.h"

namespace stats {

namespace {

struct DigestCommandSettings {
  std::string database = DefaultDatabase;
  std::vector<std::string> to;
  bool send = false;
  bool print = false;
  PushOptions mail;
};

void RunDigest(const DigestCommandSettings& settings) {
  // Checked before the database is read, so a missing flag is reported without building a mail.
  // Printing needs neither flag.
  if (settings.send && (settings.mail.smtpUrl.empty() || settings.mail.digestFrom.empty())) {
    FailCommand("digest", "--send needs --digest-smtp and --digest-from");
  }
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // The week that a digest sent today would cover: the 7 days before today (UTC).
  const DigestWeek week = WeekBefore(now);
  // Only a printed mail can get this fallback sender, since --send with an empty digestFrom was
  // refused above.
  const std::string from =
      settings.mail.digestFrom.empty() ? "uninstall-stats@localhost" : settings.mail.digestFrom;
  const std::string url =
      settings.mail.publicUrl.empty() ? "http://127.0.0.1:8080/" : settings.mail.publicUrl;
  std::string mail;
  try {
    // The same `now` chose the week, so the mail and its week agree even when midnight UTC passes
    // while it is built.
    mail = BuildDigestMail(settings.database, week, url, from, settings.to, now);
  } catch (const std::exception& error) {
    FailCommand("digest", std::string("cannot read the database: ") + error.what());
  }
  // Printing follows from the absence of --send, so a call with neither flag prints too.
  if (!settings.send) {
    std::fwrite(mail.data(), 1, mail.size(), stdout);
    return;
  }
  MailServer server;
  try {
    server = MailServerOf(settings.mail);
  } catch (const std::runtime_error& error) {
    FailCommand("digest", error.what());
  }
  const DeliveryResult result = SendMail(server, from, settings.to, mail);
  if (!result.delivered) {
    FailCommand("digest",
                "cannot send the digest through " + UrlForLog(server.url) + ": " + result.error);
  }
  std::fprintf(stderr, "uninstall-stats digest: sent the digest of %s to %s to %zu address%s\n",
               FormatUtcDay(week.firstDay).c_str(), FormatUtcDay(week.lastDay).c_str(),
               settings.to.size(), settings.to.size() == 1 ? "" : "es");
}

}  // namespace

void AddDigestCommand(CLI::App& app) {
  // The options write into this object and the callback reads it after this function has returned;
  // the callback's copy of the pointer keeps it alive.
  auto settings = std::make_shared<DigestCommandSettings>();
  CLI::App* command = app.add_subcommand(
      "digest",
      "Build the weekly digest of the 7 days up to yesterday (UTC) as serve mails it: each "
      "product's figures, what changed, the newest typed texts and the dashboard link; print "
      "the mail (--print, the default) or send it (--send).");
  AddDatabaseOption(*command, settings->database);
  command->add_option("--to", settings->to, "The recipient; repeat for several")
      ->required()
      ->check([](const std::string& address) { return CheckAddress(address); });
  auto* send = command->add_flag("--send", settings->send,
                                 "Send it through --digest-smtp from --digest-from");
  auto* print = command->add_flag("--print", settings->print,
                                  "Write the mail (RFC 5322, both parts) to standard output");
  send->excludes(print);
  AddMailFlags(*command, settings->mail);
  command->callback([settings] { RunDigest(*settings); });
}

}  // namespace stats
