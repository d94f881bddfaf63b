#include "DashboardRoutes.h"

#include <chrono>
#include <functional>
#include <optional>

#include "CountsExport.h"
#include "DashboardAssets.h"
#include "DashboardSummary.h"
#include "DashboardView.h"
#include "ExportFormat.h"
#include "ExportStreams.h"
#include "LocalDays.h"
#include "ReportStore.h"
#include "ShareAccess.h"
#include "SharedSummary.h"
#include "SummaryJson.h"
#include "SummaryPage.h"
#include "UtcDay.h"
#include "ViewZone.h"
#include "WorkQueue.h"

namespace stats {

namespace {

HttpResponse Text(int status, std::string_view contentType, std::string body) {
  HttpResponse response = HttpResponse::Text(status, contentType, std::move(body));
  response.SetHeader("Cache-Control", "no-store");
  response.SetHeader("X-Content-Type-Options", "nosniff");
  return response;
}

// A query the page does not take (a search too long): the asker's mistake, never the database's,
// so 400, and neither a log line nor an outage.
HttpResponse Refused(const std::string& why) { return Text(400, "text/plain; charset=utf-8", why); }

HttpResponse Unavailable() {
  return Text(503, "text/plain; charset=utf-8", "The database cannot be read now.\n");
}

// Every dashboard thread is busy and the queue before them is full.
HttpResponse Busy() {
  HttpResponse response =
      Text(503, "text/plain; charset=utf-8", "The dashboard is busy; try again in a moment.\n");
  response.RetryAfter(2);
  return response;
}

// An export's body with the reader it reads through: the first piece is read on the dashboard's
// thread as the request is answered (so that a database that cannot be read gets 503, not a cut
// body), the others on the front end's worker threads between the writes of the chunks. No thread
// waits for the client meanwhile: a client that reads slowly or not at all keeps only this (one
// piece, the cursor's chunk, a borrowed reader with no read transaction open), until the front
// end's idle timeout ends the write and the connection, which lets it go.
class LeasedExport {
 public:
  LeasedExport(ReaderPool::Lease lease,
               const std::function<std::unique_ptr<ExportStream>(ReportReader&)>& open)
      : lease_(std::move(lease)) {
    stream_ = Guarded([&] { return open(**lease_); });
    more_ = Guarded([&] { return stream_->Next(first_); });
    if (!more_) Done();
  }

  bool Next(std::string& out) {
    if (!first_.empty()) {
      out = std::move(first_);
      first_.clear();
      return more_;
    }
    if (!more_) return false;
    more_ = Guarded([&] { return stream_->Next(out); });
    if (!more_) Done();
    return more_;
  }

 private:
  // A reader whose read failed is closed instead of given back. Past the first piece the status
  // is sent already: the front end logs the failure and ends the body without its last chunk,
  // which tells the client that the export is cut short.
  template <typename Read>
  auto Guarded(Read read) -> decltype(read()) {
    try {
      return read();
    } catch (...) {
      stream_.reset();
      if (lease_) lease_->Discard();
      throw;
    }
  }
  // The whole body is read: the reader goes back to the pool while the last pieces are sent.
  void Done() {
    stream_.reset();
    lease_.reset();
  }

  std::optional<ReaderPool::Lease> lease_;
  std::unique_ptr<ExportStream> stream_;
  std::string first_;
  bool more_ = false;
};

// The product that a share link's cookie (`token`) shows, or the reply. A link out of date or
// revoked gets what the request gets without one (`without`: the sign-in form for a browser),
// with its cookie cleared; a throttled client or an unreadable database gets that, as it is.
std::variant<std::string, HttpResponse> AdmitShare(ShareAccess& share, const std::string& token,
                                                   const HttpRequest& request,
                                                   const HttpResponse& without) {
  auto admitted = share.Admit(token, request.clientKey);
  if (const auto* link = std::get_if<ShareLink>(&admitted)) return link->product;
  HttpResponse& refused = std::get<HttpResponse>(admitted);
  if (refused.status != 403) return std::move(refused);
  HttpResponse cleared = without;
  cleared.SetHeader("Set-Cookie", std::string(ShareAccess::CookieName) +
                                      "=; Max-Age=0; Path=/; HttpOnly; SameSite=Lax" +
                                      (request.secure ? "; Secure" : ""));
  return cleared;
}

}  // namespace

std::int64_t UtcToday() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return DayOfMs(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int64_t TodayIn(const std::shared_ptr<const TimeZone>& zone) {
  if (!zone) return UtcToday();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return CountedDayOfMs(*zone, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void GuardRoutes(RouteTable& routes, std::shared_ptr<DashboardAccess> access) {
  routes.SetGuard([access](const HttpRequest& request) { return access->Check(request); });
}

void AddDashboardRoutes(RouteTable& routes, const DashboardSettings& settings) {
  auto pool = std::make_shared<ReaderPool>(settings.database);
  const auto fixedToday = settings.today;
  const auto defaultZone = settings.timeZone;
  // The view of a request: its filters with its zone's days (ZoneRefusal has let its tz pass).
  const auto viewOf = [fixedToday, defaultZone](const HttpRequest& request) {
    const auto zone = ZoneOfQuery(request.query, defaultZone);
    const std::int64_t day = fixedToday ? fixedToday() : TodayIn(zone);
    DashboardView view = ParseDashboardView(request.query, day);
    view.filter.zone = zone;
    return std::make_pair(std::move(view), day);
  };
  auto log = settings.log;
  GuardRoutes(routes, settings.access);
  auto queue = std::make_shared<WorkQueue>(settings.threads, settings.waiting);

  // The page, the API and the exports are asynchronous routes: the guard runs at once on the io
  // thread (it only compares and looks up, it never waits), and the reading goes to the
  // dashboard's own threads, whose queue is bounded. So they are marked open to the front
  // end's guard, which would otherwise run the same check a second time.
  const RouteGuard guard = routes.Guard();
  RouteOptions selfGuarded;
  selfGuarded.open = true;
  // A request that the guard refuses may still come with a share link's cookie: on the paths a
  // share may see, the link is looked up on the dashboard's thread (a database read) and the
  // handler gets its product, which it then holds the view to (SharedSummary.h).
  auto share = std::make_shared<ShareAccess>(settings.database, settings.shareNowMs);
  using ReadHandler =
      std::function<HttpResponse(const HttpRequest&, const std::optional<std::string>& shared)>;
  const auto addShared = [&routes, guard, queue, log, selfGuarded, share](const std::string& path,
                                                                          ReadHandler handler) {
    const bool shareable = ShareMaySee(path);
    routes.AddAsync(
        path,
        [guard, queue, log, handler, shareable, share](const HttpRequest& request,
                                                       ReplyFunction reply) {
          std::optional<std::string> shareToken;
          std::optional<HttpResponse> refusedWithout;
          if (guard) {
            if (auto refused = guard(request)) {
              if (shareable && refused->status == 401 && request.header) {
                shareToken = ShareCookie(request.header("Cookie"));
              }
              if (!shareToken) return reply(std::move(*refused));
              refusedWithout = std::move(refused);
            }
          }
          // The copy crosses threads; the header lookup is valid only while this call runs,
          // and the reads need nothing but the path and the query.
          HttpRequest copy = request;
          copy.header = nullptr;
          auto replyOnce = std::make_shared<ReplyFunction>(std::move(reply));
          const bool queued = queue->TryPost(
              [copy = std::move(copy), handler, replyOnce, log, share, shareToken, refusedWithout] {
                HttpResponse response;
                try {
                  std::optional<std::string> shared;
                  if (shareToken) {
                    auto admitted = AdmitShare(*share, *shareToken, copy, *refusedWithout);
                    if (auto* refused = std::get_if<HttpResponse>(&admitted)) {
                      return (*replyOnce)(std::move(*refused));
                    }
                    shared = std::get<std::string>(admitted);
                  }
                  response = handler(copy, shared);
                  if (shared) response.SetHeader("Referrer-Policy", "no-referrer");
                } catch (const std::exception& error) {
                  if (log)
                    log(LogPriority::Error, "dashboard: " + copy.path + " failed: " + error.what());
                  response = Text(500, "text/plain; charset=utf-8", "The page failed.\n");
                }
                (*replyOnce)(std::move(response));
              });
          if (!queued) (*replyOnce)(Busy());
        },
        selfGuarded);
  };
  const auto addRead = [&addShared](const std::string& path, RouteHandler handler) {
    addShared(path, [handler](const HttpRequest& request, const std::optional<std::string>&) {
      return handler(request);
    });
  };

  // Reads a summary with a borrowed reader; nullopt when the database failed (logged).
  auto summaryOf = [pool, viewOf,
                    log](const HttpRequest& request) -> std::optional<DashboardSummary> {
    const auto [view, day] = viewOf(request);
    try {
      auto lease = pool->Borrow();
      try {
        return ReadSummary(*lease, view, day);
      } catch (...) {
        lease.Discard();
        throw;
      }
    } catch (const std::exception& error) {
      if (log)
        log(LogPriority::Error,
            std::string("dashboard: cannot read the database: ") + error.what());
      return std::nullopt;
    }
  };

  addShared("/", [summaryOf, viewOf](const HttpRequest& request,
                                     const std::optional<std::string>& shared) {
    if (request.path != "/") return Text(404, "text/plain; charset=utf-8", "Not found.\n");
    if (const auto refused = ViewRefusal(request.query)) return Refused(*refused);
    if (const auto refused = ZoneRefusal(request.query)) return Refused(*refused);
    if (shared) {
      if (auto refused = ShareRefusal(viewOf(request).first, *shared, true)) return *refused;
    }
    auto summary = summaryOf(request);
    if (!summary) return Unavailable();
    if (shared) MakeShared(*summary);
    HttpResponse response = Text(200, "text/html; charset=utf-8", SummaryPage(*summary));
    response.SetHeader("Content-Security-Policy", std::string(PageSecurityPolicy));
    return response;
  });
  addRead("/api/summary", [summaryOf](const HttpRequest& request) {
    if (const auto refused = ViewRefusal(request.query)) return Refused(*refused);
    if (const auto refused = ZoneRefusal(request.query)) return Refused(*refused);
    const auto summary = summaryOf(request);
    if (!summary) return Unavailable();
    return Text(200, "application/json", SummaryJson(*summary));
  });

  for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::JsonLines}) {
    const bool csv = format == ExportFormat::Csv;
    addRead(csv ? "/export.csv" : "/export.json", [pool, viewOf, log, format,
                                                   csv](const HttpRequest& request) {
      if (const auto refused = ViewRefusal(request.query)) return Refused(*refused);
      if (const auto refused = ZoneRefusal(request.query)) return Refused(*refused);
      // The filters and the search of the page: with a search, the reports of the typed
      // texts it finds.
      const DashboardView view = viewOf(request).first;
      std::shared_ptr<LeasedExport> body;
      try {
        body = std::make_shared<LeasedExport>(pool->Borrow(), [&](ReportReader& reader) {
          return std::make_unique<ReportsExportStream>(reader.OpenReports(view.filter, view.search),
                                                       format);
        });
      } catch (const std::exception& error) {
        if (log)
          log(LogPriority::Error, std::string("export: cannot read the database: ") + error.what());
        return Unavailable();
      }
      HttpResponse response = Text(200, ExportContentType(format), "");
      response.SetHeader("Content-Disposition", std::string("attachment; filename=\"") +
                                                    (csv ? "reports.csv" : "reports.jsonl") + "\"");
      response.stream = [body](std::string& out) { return body->Next(out); };
      return response;
    });
  }

  // The aggregated exports: the counts the charts are drawn from, read from the counts tables
  // (never from the reports) a week at a time and sent as they are read, as the reports are.
  for (const bool csv : {true, false}) {
    const auto handler = [pool, viewOf, log, csv](const HttpRequest& request,
                                                  const std::optional<std::string>& shared) {
      if (const auto refused = ViewRefusal(request.query)) return Refused(*refused);
      if (const auto refused = ZoneRefusal(request.query)) return Refused(*refused);
      const auto choice = ParseCountsChoice(request.query);
      if (const auto* refused = std::get_if<std::string>(&choice)) return Refused(*refused);
      const CountRowsQuery query = std::get<CountsExportChoice>(choice).query;
      const DashboardView view = viewOf(request).first;
      if (shared) {
        if (auto refused = ShareRefusal(view, *shared, false)) return *refused;
      }
      std::shared_ptr<LeasedExport> body;
      try {
        body = std::make_shared<LeasedExport>(pool->Borrow(), [&](ReportReader& reader) {
          return std::make_unique<CountsExportStream>(reader.OpenCountRows(view.filter, query),
                                                      query, csv);
        });
      } catch (const std::exception& error) {
        if (log)
          log(LogPriority::Error, std::string("export: cannot read the database: ") + error.what());
        return Unavailable();
      }
      HttpResponse response = Text(200, csv ? "text/csv; charset=utf-8" : "application/json", "");
      if (csv) {
        response.SetHeader("Content-Disposition", "attachment; filename=\"counts.csv\"");
      }
      response.stream = [body](std::string& out) { return body->Next(out); };
      return response;
    };
    addShared(csv ? "/export/counts.csv" : "/export/counts.json", handler);
  }

  RouteOptions open;
  open.open = true;
  RouteOptions login = open;
  login.methods = {"GET", "HEAD", "POST"};
  auto access = settings.access;
  routes.Add(
      "/login", [access](const HttpRequest& request) { return access->Login(request); }, login);
  // Open, since an ended session must still be able to clear its cookie; it only ever ends the
  // session named by the request's own cookie, which a strict cookie keeps from other sites.
  // A share link's own path: open (the link is its own key), but on the dashboard's threads,
  // since it looks the link up in the database. The guard is asked first only for what it says
  // of every request: no token set (no dashboard at all) or a Host not served.
  routes.AddAsync(
      "/s/",
      [guard, queue, share](const HttpRequest& request, ReplyFunction reply) {
        if (guard) {
          if (auto refused = guard(request); refused && refused->status != 401) {
            return reply(std::move(*refused));
          }
        }
        HttpRequest copy = request;
        copy.header = nullptr;
        auto replyOnce = std::make_shared<ReplyFunction>(std::move(reply));
        const bool queued = queue->TryPost([copy = std::move(copy), share, replyOnce] {
          HttpResponse response;
          try {
            response = share->Open(copy);
          } catch (const std::exception&) {
            response = Unavailable();
          }
          (*replyOnce)(std::move(response));
        });
        if (!queued) (*replyOnce)(Busy());
      },
      [&open] {
        RouteOptions options = open;
        options.prefix = true;
        return options;
      }());
  RouteOptions logout = open;
  logout.methods = {"POST"};
  routes.Add(
      "/logout", [access](const HttpRequest& request) { return access->Logout(request); }, logout);
  // The style sheet and the script are answered on the io thread: they are fixed texts.
  const struct {
    const char* path;
    const char* contentType;
    const std::string& (*text)();
  } fixedFiles[] = {
      {"/dashboard.css", "text/css; charset=utf-8", DashboardStyle},
      {"/dashboard.js", "text/javascript; charset=utf-8", DashboardScript},
  };
  for (const auto& file : fixedFiles) {
    routes.AddAsync(
        file.path,
        [file](const HttpRequest&, ReplyFunction reply) {
          HttpResponse response = Text(200, file.contentType, file.text());
          response.SetHeader("Cache-Control", "max-age=3600");
          reply(std::move(response));
        },
        open);
  }
}

}  // namespace stats
