/*
 * Turns the dashboard flags of `serve` into routes, a guard and, on request, a sign-in link. The
 * order matters: AddDashboardFlags binds the options before the parse, InstallDashboard fills the
 * route tables and the listener list before the server starts, and WriteSignInLink runs once the
 * bound addresses are known. One DashboardAccess object is shared by the guards, the dashboard's
 * settings and the link. Setup errors are thrown, so a bad token file stops the start instead of
 * leaving a half-configured dashboard.
 */
#include "DashboardOptions.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "DashboardRoutes.h"
#include "FlagRange.h"
#include "ListenAddress.h"
#include "PrivateFile.h"
#include "TimeZone.h"
#include "TimeZoneFlag.h"

namespace stats {

namespace {

std::string HowToMakeOne(const std::string& path) {
  return "make one with `uninstall-stats token --output " + path + "`";
}

}  // namespace

// The options are bound by reference and their current values serve as defaults. A flag on the
// command line wins over its environment variable, which CLI11 consults only when the flag is
// absent.
void AddDashboardFlags(CLI::App& serve, DashboardOptions& options) {
  serve
      .add_option("--time-zone", options.timeZone,
                  "The time zone of the page's, the API's and the exports' days (an IANA name "
                  "such as Europe/Berlin or America/Los_Angeles); a request's tz= overrides it")
      ->envname("UNINSTALL_STATS_TIME_ZONE")
      ->check(TimeZoneName())
      ->capture_default_str();
  serve
      .add_option("--dashboard-listen", options.listen,
                  "Serve the summary page, API and exports on this HOST:PORT of their own "
                  "(default: on the --listen addresses, at /)")
      ->envname("UNINSTALL_STATS_DASHBOARD_LISTEN");
  serve
      .add_option("--dashboard-token-file", options.tokenFile,
                  "A file holding the token (32 characters or more; `uninstall-stats token` "
                  "makes one) that the page, API, exports and /metrics need (Authorization: "
                  "Bearer TOKEN, or the login form). Without it they are not served at all")
      ->envname("UNINSTALL_STATS_DASHBOARD_TOKEN_FILE");
  // Repeated flags and comma-separated names end up in the same vector: "a.example,b.example" adds
  // two hosts. The delimiter also lets the single environment variable carry several.
  serve
      .add_option("--dashboard-host", options.hosts,
                  "The page, API, exports and /metrics answer only to this Host name (421 "
                  "otherwise), against DNS rebinding; repeat or separate with commas (default: "
                  "any)")
      ->delimiter(',')
      ->envname("UNINSTALL_STATS_DASHBOARD_HOST");
  serve
      .add_option("--session-days", options.sessionDays,
                  "Days a sign-in lasts before the browser must sign in again")
      ->envname("UNINSTALL_STATS_SESSION_DAYS")
      ->check(WholeNumberFrom(1, 3650))
      ->capture_default_str();
  serve
      .add_option("--sign-in-link-file", options.signInLinkFile,
                  "At start, write a sign-in link to this file (mode 0600): it sets the session "
                  "cookie without the token in the address bar, once, within " +
                      std::to_string(SignInLinkMinutes) + " minutes")
      ->envname("UNINSTALL_STATS_SIGN_IN_LINK_FILE");
  serve
      .add_option("--dashboard-threads", options.threads,
                  "Threads of the dashboard's own that read the page, the API and the exports, "
                  "apart from the threads that answer ingest and /health")
      ->check(WholeNumberFrom(1, 64))
      ->capture_default_str()
      ->envname("UNINSTALL_STATS_DASHBOARD_THREADS");
  // Zero is accepted here, unlike for the threads: it means no request may wait, whereas without a
  // thread none could be read.
  serve
      .add_option("--dashboard-queue", options.waiting,
                  "Page, API and export requests that may wait for a dashboard thread; the next "
                  "one gets 503 with Retry-After")
      ->check(WholeNumberFrom(0, 10000))
      ->capture_default_str()
      ->envname("UNINSTALL_STATS_DASHBOARD_QUEUE");
}

// Gives back the trimmed first line, or throws with a message naming the file and the command that
// makes a new one. Whatever follows the first line is ignored, so a trailing newline or a note
// below the token does no harm.
std::string ReadTokenFile(const std::string& path, const std::string& what) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot read the " + what + " " + path + "; " + HowToMakeOne(path));
  }
  std::string token;
  // The read is not checked by itself: an empty file leaves token empty, which the check below
  // reports.
  std::getline(in, token);
  // The carriage return is in the set so that a file with Windows line ends gives the same token.
  const auto first = token.find_first_not_of(" \t\r");
  const auto last = token.find_last_not_of(" \t\r");
  // A line of blanks alone gives npos, which must not reach substr, as that would throw
  // std::out_of_range. For "  abc\r", first is 2 and last is 4, so substr(2, 3) keeps "abc".
  token = first == std::string::npos ? "" : token.substr(first, last - first + 1);
  if (token.empty()) {
    throw std::runtime_error("the " + what + " " + path + " holds no token; " + HowToMakeOne(path));
  }
  // The length is counted in bytes after trimming, so blanks cannot pad a short token: 31 is
  // refused, 32 accepted.
  if (token.size() < MinimumTokenLength) {
    throw std::runtime_error("the token in the " + what + " " + path + " has " +
                             std::to_string(token.size()) +
                             " characters, too few to withstand guessing (at least " +
                             std::to_string(MinimumTokenLength) + " are needed); " +
                             HowToMakeOne(path) + " (add --force to replace the old one)");
  }
  return token;
}

// Takes one of three courses: no token, so only guards; a token without an address of its own, so
// routes on the ingest table; or a token with such an address, so routes on a new listener. The
// listeners vector may grow, so it has to be final only after this call.
InstalledDashboard InstallDashboard(const DashboardOptions& options, const std::string& database,
                                    std::vector<ListenerConfig>& listeners,
                                    const std::shared_ptr<RouteTable>& ingestRoutes,
                                    const EventLogger& log) {
  AccessSettings access;
  access.token = options.tokenFile.empty() ? "" : ReadTokenFile(options.tokenFile);
  access.hosts = options.hosts;
  // Whole days are counted as 24 hours each: 7 days give 168 hours.
  access.sessionLifetime = std::chrono::hours(24) * options.sessionDays;
  InstalledDashboard installed;
  installed.access = std::make_shared<DashboardAccess>(std::move(access));

  if (!installed.access->TokenSet()) {
    // Refused rather than ignored, since a link could not sign anyone in when there is no token to
    // stand for.
    if (!options.signInLinkFile.empty()) {
      throw std::runtime_error("--sign-in-link-file needs a --dashboard-token-file to sign in to");
    }
    // The guard alone: every guarded path, /metrics among them, answers 404 with the hint, on
    // the dashboard's own listener too, so that whoever looks there learns why.
    GuardRoutes(*ingestRoutes, installed.access);
    if (!options.listen.empty()) {
      auto routes = std::make_shared<RouteTable>();
      GuardRoutes(*routes, installed.access);
      // Taken before the push_back, so it is the index the new listener is about to get: after two
      // ingest listeners, 2.
      installed.listener = listeners.size();
      listeners.push_back(ListenerConfig{ParseListenAddress(options.listen), routes});
    }
    log(LogPriority::Notice,
        "no dashboard: no --dashboard-token-file is set, so the page, API, exports and /metrics "
        "are not served (make a token with `uninstall-stats token --output FILE` and start with "
        "--dashboard-token-file FILE)");
    return installed;
  }

  DashboardSettings settings;
  settings.database = database;
  settings.access = installed.access;
  settings.log = log;
  settings.threads = options.threads;
  settings.waiting = options.waiting;
  // Opened during setup, so the zone is loaded once and handed to the dashboard with its other
  // settings.
  settings.timeZone = TimeZone::Open(options.timeZone);

  // The addresses themselves are in the server's "listening on" line, with the ports it bound.
  std::string where;
  // Here installed.listener keeps its default 0, so a sign-in link will point to the first
  // listener in the list.
  if (options.listen.empty()) {
    AddDashboardRoutes(*ingestRoutes, settings);
    where = "/ on the --listen addresses";
  } else {
    auto routes = std::make_shared<RouteTable>();
    AddDashboardRoutes(*routes, settings);
    // The ingest table receives the guard but none of the dashboard's routes, which live on the
    // other listener alone.
    GuardRoutes(*ingestRoutes, installed.access);
    installed.listener = listeners.size();
    listeners.push_back(ListenerConfig{ParseListenAddress(options.listen), routes});
    where = "/ on its own listener " + options.listen;
  }
  std::string hosts;
  for (const std::string& host : options.hosts) hosts += (hosts.empty() ? "" : ", ") + host;
  // Names the token's file and not the token, so the secret stays out of the log.
  log(LogPriority::Info, "dashboard at " + where + " (token from " + options.tokenFile + ")" +
                             (hosts.empty() ? "" : "; only for the host names " + hosts));
  return installed;
}

// The index saved by InstallDashboard is looked up in the bound addresses, so these must be in the
// order of the listeners vector. The bound address is used instead of the configured one because
// it has the port actually opened, which differs when port 0 was asked for.
void WriteSignInLink(const DashboardOptions& options, const InstalledDashboard& dashboard,
                     const std::vector<ListenAddress>& bound, const EventLogger& log) {
  // Without a requested file there is nothing to do; a missing access object or an index past the
  // bound addresses also ends quietly, before either is used.
  if (options.signInLinkFile.empty() || !dashboard.access || dashboard.listener >= bound.size()) {
    return;
  }
  // A listener on every address is reached on this machine through loopback.
  ListenAddress address = bound[dashboard.listener];
  if (address.host == "0.0.0.0") address.host = "127.0.0.1";
  if (address.host == "::") address.host = "::1";
  // The nonce must come from the same DashboardAccess that the routes were given, or the server
  // would not recognise it.
  const std::string link = "http://" + FormatListenAddress(address) +
                           "/login?once=" + dashboard.access->IssueSignInNonce();
  WritePrivateFile(options.signInLinkFile, link + "\n", true, "");
  // The log gives the file's path only, because whoever reads the link itself could use it to sign
  // in.
  log(LogPriority::Info, "sign-in link written to " + options.signInLinkFile +
                             " (one use, within " + std::to_string(SignInLinkMinutes) +
                             " minutes)");
}

}  // namespace stats
