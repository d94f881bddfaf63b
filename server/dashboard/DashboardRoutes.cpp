#include "DashboardRoutes.h"

#include <chrono>

#include "DashboardAssets.h"
#include "DashboardSummary.h"
#include "DashboardView.h"
#include "ExportFormat.h"
#include "LocalDays.h"
#include "ReportStore.h"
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

// The export's body, produced piece by piece on the worker threads: a borrowed reader and its
// cursor live as long as the stream does.
class ExportProducer {
 public:
  ExportProducer(ReaderPool::Lease lease, ExportFormat format, const ReportFilter& filter,
                 const std::string& search)
      : lease_(std::move(lease)), format_(format) {
    cursor_ = lease_->OpenReports(filter, search);
    header_ = ExportHeader(format_);
  }

  bool Next(std::string& out) {
    if (!header_.empty()) {
      out += header_;
      header_.clear();
    }
    try {
      StoredReport report;
      while (out.size() < 64 * 1024) {
        if (!cursor_->Next(report)) {
          cursor_.reset();
          return false;
        }
        AppendExportRow(format_, report, out);
      }
      return true;
    } catch (...) {
      // The status is sent already: the front end logs the failure and ends the body without
      // its last chunk, which tells the client that the export is cut short.
      cursor_.reset();
      lease_.Discard();
      throw;
    }
  }

 private:
  ReaderPool::Lease lease_;
  ExportFormat format_;
  std::unique_ptr<ReportCursor> cursor_;
  std::string header_;
};

}  // namespace

std::int64_t UtcToday() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return DayOfMs(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::int64_t TodayIn(const std::shared_ptr<const TimeZone>& zone) {
  if (!zone) return UtcToday();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return LocalDayOfMs(*zone, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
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
  const auto addRead = [&routes, guard, queue, log, selfGuarded](const std::string& path,
                                                                 RouteHandler handler) {
    routes.AddAsync(
        path,
        [guard, queue, log, handler](const HttpRequest& request, ReplyFunction reply) {
          if (guard) {
            if (auto refused = guard(request)) return reply(std::move(*refused));
          }
          // The copy crosses threads; the header lookup is valid only while this call runs,
          // and the reads need nothing but the path and the query.
          HttpRequest copy = request;
          copy.header = nullptr;
          auto replyOnce = std::make_shared<ReplyFunction>(std::move(reply));
          const bool queued = queue->TryPost([copy = std::move(copy), handler, replyOnce, log] {
            HttpResponse response;
            try {
              response = handler(copy);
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

  addRead("/", [summaryOf](const HttpRequest& request) {
    if (request.path != "/") return Text(404, "text/plain; charset=utf-8", "Not found.\n");
    if (const auto refused = ViewRefusal(request.query)) return Refused(*refused);
    if (const auto refused = ZoneRefusal(request.query)) return Refused(*refused);
    const auto summary = summaryOf(request);
    if (!summary) return Unavailable();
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
      std::shared_ptr<ExportProducer> producer;
      try {
        producer =
            std::make_shared<ExportProducer>(pool->Borrow(), format, view.filter, view.search);
      } catch (const std::exception& error) {
        if (log)
          log(LogPriority::Error, std::string("export: cannot read the database: ") + error.what());
        return Unavailable();
      }
      HttpResponse response = Text(200, ExportContentType(format), "");
      response.SetHeader("Content-Disposition", std::string("attachment; filename=\"") +
                                                    (csv ? "reports.csv" : "reports.jsonl") + "\"");
      response.stream = [producer](std::string& out) { return producer->Next(out); };
      return response;
    });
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
