/*
 * Runs the report server from its flags to its orderly stop. The parse fills one settings object;
 * the callback then builds the parts in order of dependence: decoder, store, writer, routes,
 * dashboard and HTTP server, and last the push service. Reports enter through the ingest route,
 * which holds the decoder and the writer, and the writer owns the store. The main thread then
 * sleeps until a stop signal and takes things down in the opposite direction: pushing, server,
 * writer. A failure on the way ends the command with 2 for an address it cannot use and 1 for the
 * rest.
 */
#include "ServeCommand.h"

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CommandLineErrors.h"
#include "ConnectionRegistry.h"
#include "DashboardOptions.h"
#include "DatabaseDisplay.h"
#include "DatabaseOption.h"
#include "DatabaseUri.h"
#include "DiskFloor.h"
#include "EventLog.h"
#include "FlagRange.h"
#include "GroupCommitWriter.h"
#include "HttpServer.h"
#include "IngestRoute.h"
#include "ListenAddress.h"
#include "MetricsAccess.h"
#include "OperatorRoutes.h"
#include "ProductAllowList.h"
#include "PushOptions.h"
#include "RateLimiter.h"
#include "ReportStore.h"
#include "TextDecoder.h"
#include "TrustedProxies.h"

namespace stats {

namespace {

// The double representation keeps the fraction: 1500 ms becomes 1.5, where a cast to whole seconds
// would give 1.
double InSeconds(std::chrono::milliseconds duration) {
  return std::chrono::duration<double>(duration).count();
}

// Keeps the fraction as well: 2500 microseconds become 2.5.
double InMilliseconds(std::chrono::microseconds duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The flags' values. Where the server, the writer or the store has a default of its own, it is
// taken from there, in the flag's unit (seconds, milliseconds, MiB); the rest are the command's.
struct ServeSettings {
  std::vector<std::string> listen{"127.0.0.1:8080"};
  std::string database = DefaultDatabase;
  std::vector<std::string> codePages{TextDecoder::DefaultCodePage};
  bool noVersionSplit = false;
  std::optional<int> retainDays = WriterOptions{}.retainDays;
  std::uint32_t rateLimit = 0;
  std::string productsFile;
  std::size_t maxConnections = ServerOptions{}.maxConnections;
  // Left unset and not filled with a default, because the default depends on the final value of
  // maxConnections, known only after the parse.
  std::optional<std::size_t> maxConnectionsPerClient;  // default: DefaultConnectionsPerClient
  // Bytes to MiB by a shift of 20 bits, rounding down; RunServe shifts back by the same amount.
  std::size_t maxHeadMemory = ServerOptions{}.maxHeadBytes >> 20;                    // MiB
  std::size_t maxHeadMemoryPerClient = ServerOptions{}.maxHeadBytesPerClient >> 20;  // MiB
  std::vector<std::string> trustedProxies;
  // hardware_concurrency may return 0 when the number is unknown, so at least one thread is kept.
  std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  double headerTimeout = InSeconds(ServerOptions{}.headerTimeout);
  double idleTimeout = InSeconds(ServerOptions{}.idleTimeout);
  double shutdownGrace = 30;
  std::size_t maxBatch = WriterOptions{}.maxBatch;
  double gatherWait = InMilliseconds(WriterOptions{}.gatherWait);
  std::string sqliteSynchronous = StoreOptions{}.sqliteSynchronousFull ? "full" : "normal";
  std::string minFreeDisk = "1G,5%";
  DashboardOptions dashboard;
  PushOptions push;
  std::string metricsTokenFile;  // empty: /metrics takes the dashboard's token only
};

// The way back from a flag in seconds, cutting off what is below a millisecond: 1.5 gives 1500 ms,
// 0.0015 gives 1 ms. The timeouts' lower bound of 0.001 keeps them from becoming 0.
std::chrono::milliseconds Milliseconds(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

// The separator is chosen before the name is appended, so none leads the text: "a" and "b" give
// "a, b", and an empty list gives an empty text.
std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string Join(const std::vector<ListenAddress>& addresses) {
  std::string text;
  for (const ListenAddress& address : addresses) {
    if (!text.empty()) text += ", ";
    text += FormatListenAddress(address);
  }
  return text;
}

// The signals must already be blocked in the calling thread, or their default action would end the
// process without the orderly stop. sigwait returns an error number when it fails, in which case
// the wait starts again.
int WaitForStopSignal(const sigset_t& signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  return signal;
}

// What alerts and digests link to: --public-url, or the dashboard's listener as this machine
// reaches it.
std::string PublicUrl(const ServeSettings& settings, const InstalledDashboard& dashboard,
                      const std::vector<ListenAddress>& bound) {
  if (!settings.push.publicUrl.empty()) return settings.push.publicUrl;
  // Only a fallback for an empty list, so that the indexing below always has an element.
  if (bound.empty()) return "http://127.0.0.1:8080/";
  // The dashboard's listener is an index into the bound addresses; one out of range falls back to
  // the first. The address is copied, so the host can be changed for the link.
  ListenAddress address = bound[dashboard.listener < bound.size() ? dashboard.listener : 0];
  if (address.host == "0.0.0.0") address.host = "127.0.0.1";
  if (address.host == "::") address.host = "::1";
  return "http://" + FormatListenAddress(address) + "/";
}

// The order of the locals matters as much as that of the steps: the routes hold a bare pointer to
// the decoder and references to the writer and the server, and locals are destroyed in reverse, so
// the server goes before the writer and the writer before the decoder. The code after each
// FailServe takes the failed step as done, so FailServe must not return.
void RunServe(const ServeSettings& settings) {
  // The stop signals are taken by sigwait below; blocked before any thread starts, so that every
  // thread inherits the mask and none of them is interrupted by one.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::vector<ListenerConfig> listeners;
  // One table shared by all the --listen addresses. The listeners hold the pointer, so routes
  // added to the table further down reach each of them.
  auto routes = std::make_shared<RouteTable>();
  for (const std::string& text : settings.listen) {
    try {
      // Parses only; the address is bound at server.Start, whose failure ends with the same exit
      // code 2.
      listeners.push_back(ListenerConfig{ParseListenAddress(text), routes});
    } catch (const ListenAddressError& error) {
      FailServe(error.what(), 2);
    }
  }

  TrustedProxies trustedProxies;
  try {
    trustedProxies = TrustedProxies::Parse(settings.trustedProxies);
  } catch (const std::invalid_argument& error) {
    FailServe(error.what(), 2);
  }

  // An optional, so that a code page error can be told apart here while the decoder stays alive as
  // long as the ingest route points to it.
  std::optional<TextDecoder> decoder;
  try {
    decoder.emplace(settings.codePages);
  } catch (const std::invalid_argument& error) {
    FailServe(std::string("unknown code page: ") + error.what(), 1);
  }

  // Stays null without a file, and the start line then names no product count.
  std::shared_ptr<const ProductAllowList> products;
  if (!settings.productsFile.empty()) {
    try {
      products = std::make_shared<ProductAllowList>(ProductAllowList::Load(settings.productsFile));
    } catch (const std::runtime_error& error) {
      FailServe(error.what(), 1);
    }
  }

  // Log lines and errors show this form in place of the flag's own text.
  const std::string shownDatabase = DatabaseForLog(settings.database);
  std::unique_ptr<ReportStore> store;
  try {
    StoreOptions storeOptions;
    // The flag takes only "full" and "normal", so anything but "normal" means full.
    storeOptions.sqliteSynchronousFull = settings.sqliteSynchronous != "normal";
    storeOptions.sqliteMinFreeDisk = ParseDiskFloor(settings.minFreeDisk);
    store = OpenReportStore(settings.database, storeOptions);
  } catch (const std::exception& error) {
    FailServe("cannot open the database " + shownDatabase + ": " + error.what(), 1);
  }

  WriterOptions writerOptions;
  writerOptions.maxBatch = settings.maxBatch;
  // Milliseconds to microseconds: 2.5 becomes 2500, and the flag's upper bound of 100 becomes
  // 100000.
  writerOptions.gatherWait =
      std::chrono::microseconds(static_cast<std::int64_t>(settings.gatherWait * 1000));
  writerOptions.retainDays = settings.retainDays;
  writerOptions.log = LogEvent;
  // The store is moved into the writer, so `store` is null from here on and everything below goes
  // through the writer.
  GroupCommitWriter writer(std::move(store), writerOptions);

  IngestSettings ingest;
  // Bare pointers to locals of this function; they hold because the server is stopped before the
  // function returns.
  ingest.decoder = &*decoder;
  ingest.writer = &writer;
  ingest.products = products;
  ingest.splitVersions = !settings.noVersionSplit;
  // A limit of 0 creates no limiter at all, which is how "no limit" reaches the route.
  if (settings.rateLimit > 0)
    ingest.rateLimiter = std::make_shared<RateLimiter>(settings.rateLimit);
  AddIngestRoute(*routes, ingest);
  // Both lambdas ask the writer at each call, so the answer follows its present state and not that
  // at the start.
  AddHealthRoute(
      *routes, [&writer] { return writer.Healthy(); }, [&writer] { return writer.Trouble(); });
  // Done before the HttpServer is built, which takes the listeners as they stand by then. What it
  // returns is used later for the sign-in link and the public URL.
  InstalledDashboard dashboard;
  try {
    dashboard =
        InstallDashboard(settings.dashboard, settings.database, listeners, routes, LogEvent);
  } catch (const ListenAddressError& error) {
    FailServe(error.what(), 2);
  } catch (const std::exception& error) {
    FailServe(error.what(), 1);
  }
  if (!settings.metricsTokenFile.empty()) {
    // Only the table of the ingest listeners holds /metrics.
    try {
      // Wraps the guard the table has at this moment and puts the result in its place. This has to
      // follow InstallDashboard, so that a guard set there is kept inside the new one and the
      // dashboard's token still opens /metrics.
      routes->SetGuard(WithMetricsToken(
          routes->Guard(), ReadTokenFile(settings.metricsTokenFile, "metrics token file")));
    } catch (const std::runtime_error& error) {
      FailServe(error.what(), 1);
    }
    LogEvent(LogPriority::Info, "/metrics also answers the token in " + settings.metricsTokenFile +
                             " (Authorization: Bearer TOKEN), which opens nothing else");
  }

  ServerOptions serverOptions;
  serverOptions.ioThreads = settings.threads;
  // At least two workers even with --threads 1; with --threads 8 both pools have 8.
  serverOptions.workerThreads = std::max<std::size_t>(2, settings.threads);
  serverOptions.maxConnections = settings.maxConnections;
  // An explicit flag wins; otherwise the limit follows --max-connections, so that raising or
  // lowering the total moves the share of one client with it.
  serverOptions.maxConnectionsPerClient = settings.maxConnectionsPerClient.value_or(
      DefaultConnectionsPerClient(settings.maxConnections));
  // MiB back to bytes: 64 becomes 67108864. The flags' upper bound of 1048576 MiB gives 2 to the
  // power of 40, which fits a 64-bit size.
  serverOptions.maxHeadBytes = settings.maxHeadMemory << 20;
  serverOptions.maxHeadBytesPerClient = settings.maxHeadMemoryPerClient << 20;
  serverOptions.trustedProxies = trustedProxies;
  serverOptions.headerTimeout = Milliseconds(settings.headerTimeout);
  serverOptions.idleTimeout = Milliseconds(settings.idleTimeout);
  HttpServer server(serverOptions, listeners, LogEvent);
  // Added after the server is constructed, because the snapshot reads its counters, but before
  // Start, so the route is there for the first request. Each scrape collects the numbers anew.
  AddMetricsRoute(*routes, [&writer, &server] {
    MetricsSnapshot snapshot;
    snapshot.writer = writer.Metrics();
    snapshot.storeHealthy = writer.Healthy();
    snapshot.responsesByStatus = server.Counters().ByStatus();
    snapshot.refusedConnections = server.Counters().RefusedConnections();
    snapshot.handlerExceptions = server.Counters().HandlerExceptions();
    snapshot.openConnections = server.OpenConnections();
    return snapshot;
  });

  try {
    // From here on requests can arrive, so all routes and guards must be in place. When an address
    // cannot be bound the writer is stopped explicitly before the command fails.
    server.Start();
  } catch (const ListenError& error) {
    writer.Stop();
    FailServe(error.what(), 2);
  }
  // Logged after Start because it names the addresses actually bound. The parts for products, the
  // rate limit and the proxies appear only when those are set.
  LogEvent(
      LogPriority::Info,
      "listening on " + Join(server.BoundAddresses()) + "; database " + shownDatabase +
          "; code page" + std::string(settings.codePages.size() > 1 ? "s " : " ") +
          Join(settings.codePages) + "; " + std::to_string(settings.threads) + " io threads" +
          (products ? "; " + std::to_string(products->Size()) + " products" : "") +
          (settings.rateLimit > 0 ? "; at most " + std::to_string(settings.rateLimit) +
                                        " reports per client and minute"
                                  : "") +
          "; at most " + std::to_string(serverOptions.maxConnectionsPerClient) +
          " connections per client" +
          (serverOptions.trustedProxies.Empty()
               ? ""
               : "; client addresses forwarded by " + serverOptions.trustedProxies.Describe()));
  // Needs the bound addresses and thus a running server. On failure the server is stopped before
  // the writer, as in the normal stop, so that requests already taken can still hand over their
  // reports.
  try {
    WriteSignInLink(settings.dashboard, dashboard, server.BoundAddresses(), LogEvent);
  } catch (const std::runtime_error& error) {
    server.Stop(Milliseconds(settings.shutdownGrace));
    writer.Stop();
    FailServe(std::string("cannot write the sign-in link: ") + error.what(), 1);
  }

  std::unique_ptr<PushService> push;
  // Started last, since its links may be built from the bound addresses. An incomplete digest or
  // an unreadable credentials file is found only here, and the server, already answering, has to
  // be shut down again.
  try {
    push = StartPushService(settings.push, settings.database,
                            PublicUrl(settings, dashboard, server.BoundAddresses()), LogEvent);
  } catch (const std::runtime_error& error) {
    server.Stop(Milliseconds(settings.shutdownGrace));
    writer.Stop();
    FailServe(std::string("cannot push alerts or digests: ") + error.what(), 1);
  }

  // The main thread blocks here for the whole life of the server; the work is done on other
  // threads.
  const int signal = WaitForStopSignal(signals);
  LogEvent(LogPriority::Info, std::string("stopping on ") +
                                  (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                  ": answering the requests in flight");
  // The order of the three matters. Pushing ends first, and a null pointer is fine here. Then the
  // server finishes its requests within the grace time, and these still need the writer, which is
  // therefore stopped last.
  push.reset();
  server.Stop(Milliseconds(settings.shutdownGrace));
  writer.Stop();
  LogEvent(LogPriority::Info, "stopped");
}

}  // namespace

void AddServeCommand(CLI::App& app) {
  // The options below keep references to its fields and the callback keeps the pointer, so the
  // object lives as long as the command.
  auto settings = std::make_shared<ServeSettings>();
  CLI::App* serve = app.add_subcommand(
      "serve",
      "Receive the program's reports on /stat/uninstall.php and store them; /health and "
      "/metrics for operators. Stops on SIGTERM or SIGINT after answering what is in flight.");
  serve
      ->add_option("--listen", settings->listen,
                   "Where to listen, HOST:PORT or [IPV6]:PORT; repeat or separate with commas")
      ->delimiter(',')
      ->envname("UNINSTALL_STATS_LISTEN")
      ->capture_default_str();
  AddDatabaseOption(*serve, settings->database);
  // redecode reads the same environment variable, so a list set there holds for both commands.
  serve
      ->add_option("--code-page", settings->codePages,
                   "The Windows ANSI code pages the reports are written in (iconv names); with "
                   "several, repeated or separated with commas, each text is decoded in the one "
                   "that fits it best, ties going to the first")
      ->delimiter(',')
      ->envname("UNINSTALL_STATS_CODE_PAGE")
      ->capture_default_str();
  serve
      ->add_flag("--no-version-split", settings->noVersionSplit,
                 "Keep each product code whole instead of splitting a trailing version off it "
                 "(\"Velmora Studio 2.4.1\": product \"Velmora Studio\", version \"2.4.1\")")
      ->envname("UNINSTALL_STATS_NO_VERSION_SPLIT");
  // Zero is refused: keeping all reports is expressed by leaving the flag out, which leaves the
  // writer's own default in place.
  serve
      ->add_option("--retain-days", settings->retainDays,
                   "Delete reports older than this many days, at start and hourly (default: "
                   "keep all)")
      ->envname("UNINSTALL_STATS_RETAIN_DAYS")
      ->check(WholeNumberFrom(1, 36500));
  serve
      ->add_option("--rate-limit", settings->rateLimit,
                   "Reports per client address and minute; more get 429 (0: no limit)")
      ->envname("UNINSTALL_STATS_RATE_LIMIT")
      ->check(WholeNumberFrom(0, 1000000000))
      ->capture_default_str();
  serve
      ->add_option("--products-file", settings->productsFile,
                   "Accept reports only for the product codes in this file, one a line (others "
                   "get 404)")
      ->envname("UNINSTALL_STATS_PRODUCTS_FILE");
  serve
      ->add_option("--max-connections", settings->maxConnections,
                   "Open connections at most; when full, the connection idle longest is closed "
                   "to make room, and when none is idle the new one is closed at once")
      ->envname("UNINSTALL_STATS_MAX_CONNECTIONS")
      ->check(WholeNumberFrom(1, 1000000))
      ->capture_default_str();
  // No default is captured for the help, as the value is worked out in RunServe from
  // --max-connections; the help text states the rule in words.
  serve
      ->add_option("--max-connections-per-client", settings->maxConnectionsPerClient,
                   "Open connections of one client (an IPv4 address, an IPv6 /64) at most; more "
                   "are closed at once. Not applied to a --trusted-proxy (default: a sixteenth of "
                   "--max-connections, at most 64)")
      ->envname("UNINSTALL_STATS_MAX_CONNECTIONS_PER_CLIENT")
      ->check(WholeNumberFrom(1, 1000000));
  // The bounds are in MiB: from 1 to 1048576, which is 1 TiB.
  serve
      ->add_option("--max-head-memory", settings->maxHeadMemory,
                   "MiB held at most for request heads not yet received whole, in all; a head "
                   "that needs more gets 503 and its connection is closed")
      ->envname("UNINSTALL_STATS_MAX_HEAD_MEMORY")
      ->check(WholeNumberFrom(1, 1 << 20))
      ->capture_default_str();
  serve
      ->add_option("--max-head-memory-per-client", settings->maxHeadMemoryPerClient,
                   "The same per client (a --trusted-proxy counts only in the total)")
      ->envname("UNINSTALL_STATS_MAX_HEAD_MEMORY_PER_CLIENT")
      ->check(WholeNumberFrom(1, 1 << 20))
      ->capture_default_str();
  serve
      ->add_option("--trusted-proxy", settings->trustedProxies,
                   "A front (ADDRESS or ADDRESS/PREFIX) whose X-Forwarded-For (or Forwarded) "
                   "names the client for the per-client limits; repeat or separate with commas "
                   "(default: none, every client is the connection's address)")
      ->delimiter(',')
      ->envname("UNINSTALL_STATS_TRUSTED_PROXY");
  serve->add_option("--threads", settings->threads, "Threads that serve the sockets")
      ->envname("UNINSTALL_STATS_THREADS")
      ->check(WholeNumberFrom(1, 1024))
      ->capture_default_str();
  // 0.001 is the smallest value that still makes a whole millisecond in Milliseconds().
  serve
      ->add_option("--header-timeout", settings->headerTimeout,
                   "Seconds a connection has to send a whole request head")
      ->envname("UNINSTALL_STATS_HEADER_TIMEOUT")
      ->check(NumberFrom(0.001, 86400))
      ->capture_default_str();
  serve
      ->add_option("--idle-timeout", settings->idleTimeout,
                   "Seconds a kept-alive connection may wait for its next request")
      ->envname("UNINSTALL_STATS_IDLE_TIMEOUT")
      ->check(NumberFrom(0.001, 86400))
      ->capture_default_str();
  // Unlike the timeouts above, 0 is allowed here. The same grace applies when the start fails
  // after the server is already running.
  serve
      ->add_option("--shutdown-grace", settings->shutdownGrace,
                   "Seconds to wait at a stop for the requests in flight")
      ->envname("UNINSTALL_STATS_SHUTDOWN_GRACE")
      ->check(NumberFrom(0, 86400))
      ->capture_default_str();
  serve->add_option("--max-batch", settings->maxBatch, "Reports per transaction at most")
      ->envname("UNINSTALL_STATS_MAX_BATCH")
      ->check(WholeNumberFrom(1, 1000000))
      ->capture_default_str();
  // In milliseconds, while the timeouts above are in seconds. Fractions count: 0.5 becomes 500
  // microseconds in RunServe.
  serve
      ->add_option("--gather-wait", settings->gatherWait,
                   "Milliseconds a transaction may wait at most for the reports of the batch "
                   "just answered to come back and join it (never longer than half the last "
                   "commit; 0: commit what is waiting at once)")
      ->envname("UNINSTALL_STATS_GATHER_WAIT")
      ->check(NumberFrom(0, 100))
      ->capture_default_str();
  // The check only tests that the text can be read and throws the result away; the text is kept
  // and parsed again in RunServe when the store is opened.
  serve
      ->add_option("--min-free-disk", settings->minFreeDisk,
                   "Room the SQLite database's file system keeps free: below it reports get 503 "
                   "(the program mails them) and /health says why. A size (512M, 2G), a share "
                   "(5%), both (the smaller counts) or 0 for none; checked at most once a second")
      ->envname("UNINSTALL_STATS_MIN_FREE_DISK")
      ->check([](const std::string& text) {
        return ParseDiskFloor(text) ? std::string()
                                    : "expected a size such as 512M or 2G, a share such as 5%, "
                                      "both as 1G,5%, or 0";
      })
      ->capture_default_str();
  serve->footer(
      "Fixed limits: a typed-text search of at most 200 characters (400 beyond); SQLite's log "
      "cut back to 64 MiB at each restart and truncated at a quiet moment once past 16 MiB; "
      "exports read 256 reports (the counts exports a calendar week of counts) per query, each "
      "with a snapshot of its own.");
  // For the benchmark that measures what a durable commit costs; a power cut can lose confirmed
  // reports with "normal", so it is left out of --help.
  serve->add_option("--sqlite-synchronous", settings->sqliteSynchronous)
      ->envname("UNINSTALL_STATS_SQLITE_SYNCHRONOUS")
      ->check(CLI::IsMember({"full", "normal"}))
      ->group("");
  AddDashboardFlags(*serve, settings->dashboard);
  AddPushFlags(*serve, settings->push);
  serve
      ->add_option("--metrics-token-file", settings->metricsTokenFile,
                   "A file holding a token of its own for scraping /metrics (Authorization: "
                   "Bearer TOKEN; 32 characters or more, `uninstall-stats token` makes one). It "
                   "opens /metrics alone, with or without a dashboard; the dashboard's token "
                   "keeps working there too (default: none)")
      ->envname("UNINSTALL_STATS_METRICS_TOKEN_FILE");
  // Runs once the parse has succeeded, so RunServe sees values that have passed their checks, and
  // it returns only after the server has stopped.
  serve->callback([settings] { RunServe(*settings); });
}

}  // namespace stats
