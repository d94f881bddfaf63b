#include "ShareCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "CommandLineErrors.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "FlagRange.h"
#include "ProductOption.h"
#include "ReportReader.h"
#include "SecureRandom.h"
#include "ShareAccess.h"
#include "ShareLinks.h"
#include "UtcDay.h"

namespace stats {

namespace {

struct ShareSettings {
  std::string database = DefaultDatabase;
  std::string product;
  int days = 30;
  std::string publicUrl;
  bool list = false;
  std::string revoke;
};

// 256 bits, as the dashboard token: 43 characters of URL-safe base64, which stand in a path as
// they are. The id is only a name for --list and --revoke, never a key: 40 random bits as 10 hex
// digits (never a leading "-", which the command line would take for a flag).
constexpr std::size_t TokenBytes = 32;
constexpr std::size_t IdDigits = 10;
constexpr int MaxShareDays = 3650;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<ShareLinks> Links(const std::string& database) {
  try {
    return OpenShareLinks(database);
  } catch (const std::exception& error) {
    FailCommand("share", std::string("cannot open the database (`uninstall-stats migrate` makes "
                                     "its tables): ") +
                             error.what());
  }
}

void List(ShareLinks& links) {
  const std::int64_t now = NowMs();
  std::printf("%-10s %-8s %-20s %-20s %s\n", "id", "state", "made (UTC)", "ends (UTC)", "product");
  for (const ShareLink& link : links.List()) {
    const char* state = link.revokedAtMs            ? "revoked"
                        : ShareLinkValid(link, now) ? "live"
                                                    : "expired";
    std::printf("%-10s %-8s %-20s %-20s %s\n", link.id.c_str(), state,
                FormatUtcTime(link.createdAtMs).substr(0, 19).c_str(),
                FormatUtcTime(link.revokedAtMs.value_or(link.expiresAtMs)).substr(0, 19).c_str(),
                link.product.c_str());
  }
}

void RunShare(const ShareSettings& settings) {
  if (settings.list || !settings.revoke.empty()) {
    auto links = Links(settings.database);
    try {
      if (settings.list) return List(*links);
      if (!links->Revoke(settings.revoke, NowMs())) {
        FailCommand("share", "no live link has the id " + settings.revoke + " (see --list)");
      }
    } catch (const CLI::RuntimeError&) {
      throw;
    } catch (const std::exception& error) {
      FailCommand("share", std::string("cannot read or write the links: ") + error.what());
    }
    std::fprintf(stderr, "uninstall-stats share: revoked %s; its page is closed at once\n",
                 settings.revoke.c_str());
    return;
  }
  if (settings.product.empty()) FailCommand("share", "--product, --list or --revoke is needed");
  std::string product;
  try {
    auto reader = OpenReportReader(settings.database);
    product = StoredProductCode("share", *reader, settings.product);
  } catch (const CLI::RuntimeError&) {
    throw;
  } catch (const std::exception& error) {
    FailCommand("share", std::string("cannot read the products: ") + error.what());
  }
  auto links = Links(settings.database);
  const std::string token = RandomUrlSafeText(TokenBytes);
  ShareLink link;
  link.id = ShareTokenHash(RandomUrlSafeText(TokenBytes)).substr(0, IdDigits);
  link.tokenHash = ShareTokenHash(token);
  link.product = product;
  link.createdAtMs = NowMs();
  link.expiresAtMs = link.createdAtMs + std::int64_t{settings.days} * 86400000;
  try {
    links->Add(link);
  } catch (const std::exception& error) {
    FailCommand("share", std::string("cannot store the link: ") + error.what());
  }
  const std::string base =
      settings.publicUrl.empty() ? "http://127.0.0.1:8080/" : settings.publicUrl;
  std::printf("%s\n", ShareLinkUrl(base, token).c_str());
  std::fprintf(stderr,
               "uninstall-stats share: link %s shows %s until %s UTC (revoke it with "
               "--revoke %s); the link is printed only this once\n",
               link.id.c_str(), product.c_str(),
               FormatUtcTime(link.expiresAtMs).substr(0, 19).c_str(), link.id.c_str());
}

}  // namespace

void AddShareCommand(CLI::App& app) {
  auto settings = std::make_shared<ShareSettings>();
  CLI::App* command = app.add_subcommand(
      "share",
      "Print a read-only link to one product's page (its charts and their counts, no other "
      "product, no raw reports), good without the dashboard token until it expires or is "
      "revoked; or list or revoke the links. Only the SHA-256 of a link's token is stored.");
  AddDatabaseOption(*command, settings->database);
  AddProductOption(*command, settings->product, "The product whose page the link shows");
  command->add_option("--days", settings->days, "How many days the link stays good")
      ->check(WholeNumberFrom(1, MaxShareDays))
      ->capture_default_str();
  command
      ->add_option("--public-url", settings->publicUrl,
                   "The dashboard's address as others open it (https://stats.example.com/), "
                   "which the link begins with, as serve's --public-url (default: "
                   "http://127.0.0.1:8080/)")
      ->envname("UNINSTALL_STATS_PUBLIC_URL")
      ->check([](const std::string& url) {
        return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0
                   ? std::string()
                   : std::string("expected an http:// or https:// URL");
      });
  auto* list = command->add_flag("--list", settings->list,
                                 "List the links: id, state (live, expired, revoked), when made, "
                                 "when they end, product");
  auto* revoke = command->add_option("--revoke", settings->revoke,
                                     "Revoke the link of this id (from --list); its page closes "
                                     "at once, also for a browser that opened it before");
  list->excludes(revoke);
  command->callback([settings] { RunShare(*settings); });
}

}  // namespace stats
