/*
 * Serves the operator's two views of the running service: figures for a metrics collector and a
 * short health answer for a load balancer. Both routes are given callbacks instead of values, so
 * each request reads the state of that moment. The health route is open and replies
 * asynchronously; the metrics route takes the default options, so a guard on the table applies to
 * it. Rendering depends on nothing but the snapshot passed in.
 */
#include "OperatorRoutes.h"

#include <cstdio>
#include <sstream>

namespace stats {

namespace {

// 17 significant digits are enough to read the same double back. Whole numbers stay short (3
// prints as "3"), while 0.1 prints as 0.10000000000000001. The longest result is well within the
// 64 bytes.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The text format wants these two lines once for a metric, ahead of its samples. The help text is
// written unescaped, so it must not contain a line break or a backslash.
void Header(std::ostringstream& out, const char* name, const char* type, const char* help) {
  out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
}

void Scalar(std::ostringstream& out, const char* name, const char* type, const char* help,
            double value) {
  Header(out, name, type, help);
  out << name << ' ' << Number(value) << '\n';
}

// The counts are written as they stand, and the format reads each bucket as "this bound or less",
// so they must already be cumulative. For batches of 1, 3 and 9 with bounds 1 and 5, the counts
// have to be 1 and 2, and the total 3.
void HistogramLines(std::ostringstream& out, const char* name, const char* help,
                    const Histogram& histogram) {
  Header(out, name, "histogram", help);
  // Stops at the shorter of the two lists, so a bound without a count, or a count without a bound,
  // is left out.
  for (std::size_t i = 0; i < histogram.bounds.size() && i < histogram.counts.size(); ++i) {
    out << name << "_bucket{le=\"" << Number(histogram.bounds[i]) << "\"} " << histogram.counts[i]
        << '\n';
  }
  // The last bucket has no upper bound and so equals the total. Values above the highest bound
  // show up here alone.
  out << name << "_bucket{le=\"+Inf\"} " << histogram.count << '\n';
  out << name << "_sum " << Number(histogram.sum) << '\n';
  out << name << "_count " << histogram.count << '\n';
}

}  // namespace

// Every figure passes through a double, which holds whole numbers exactly up to 2^53. Metric names
// and labels are what dashboards and alerts look up, so renaming one breaks them.
std::string RenderMetrics(const MetricsSnapshot& s) {
  std::ostringstream out;
  Scalar(out, "uninstall_stats_reports_stored_total", "counter",
         "Reports committed to the database.", static_cast<double>(s.writer.reportsStored));
  Scalar(out, "uninstall_stats_reports_failed_total", "counter",
         "Reports the database could not take (answered 503).",
         static_cast<double>(s.writer.reportsFailed));
  Scalar(out, "uninstall_stats_batches_total", "counter", "Transactions committed.",
         static_cast<double>(s.writer.batches));
  Scalar(out, "uninstall_stats_failed_batches_total", "counter", "Transactions that failed.",
         static_cast<double>(s.writer.failedBatches));
  HistogramLines(out, "uninstall_stats_batch_size", "Reports per committed transaction.",
                 s.writer.batchSize);
  HistogramLines(out, "uninstall_stats_commit_seconds",
                 "Time to store and commit one batch, in seconds.", s.writer.commitSeconds);
  Scalar(out, "uninstall_stats_retention_deleted_total", "counter", "Reports deleted by retention.",
         static_cast<double>(s.writer.reportsDeleted));
  Scalar(out, "uninstall_stats_store_up", "gauge", "1 while the database takes reports.",
         s.storeHealthy ? 1 : 0);
  Scalar(out, "uninstall_stats_store_connect_attempts_total", "counter",
         "Connections to the database tried after one was lost (PostgreSQL).",
         static_cast<double>(s.writer.store.connectAttempts));
  // Only with a floor (SQLite and --min-free-disk), once the file system has been asked.
  if (s.writer.store.diskFreeBytes && s.writer.store.diskFloorBytes) {
    Scalar(out, "uninstall_stats_disk_free_bytes", "gauge",
           "Room free on the SQLite database's file system, as last asked.",
           static_cast<double>(*s.writer.store.diskFreeBytes));
    Scalar(out, "uninstall_stats_disk_floor_bytes", "gauge",
           "Below this much free room reports are refused (--min-free-disk).",
           static_cast<double>(*s.writer.store.diskFloorBytes));
  }
  // Written apart from the samples because one metric has a line for each status; calling Scalar
  // in the loop would repeat the heading. Before the first response the heading stands alone.
  Header(out, "uninstall_stats_http_responses_total", "counter", "HTTP responses by status.");
  for (const auto& [status, count] : s.responsesByStatus) {
    out << "uninstall_stats_http_responses_total{status=\"" << status << "\"} " << count << '\n';
  }
  Scalar(out, "uninstall_stats_connections_refused_total", "counter",
         "Connections closed at once because the connection cap was reached.",
         static_cast<double>(s.refusedConnections));
  Scalar(out, "uninstall_stats_handler_exceptions_total", "counter",
         "Exceptions caught while answering a request; each closed its connection only.",
         static_cast<double>(s.handlerExceptions));
  Scalar(out, "uninstall_stats_open_connections", "gauge", "Connections open now.",
         static_cast<double>(s.openConnections));
  return out.str();
}

// Starts out as the healthy reply and replaces the body only when the store is down; a cause
// passed along with healthy is ignored. The no-store header keeps a cache from answering with an
// old state.
HttpResponse HealthResponse(bool healthy, std::string cause) {
  HttpResponse response = HttpResponse::Text(healthy ? 200 : 503, "text/plain", "healthy\r\n");
  response.SetHeader("Cache-Control", "no-store");
  if (healthy) return response;
  // The cause comes from the store's own error text: one line, so that a hostile byte in it
  // (none is expected) cannot shape the reply.
  for (char& c : cause) {
    // Each byte is replaced by one blank, so "a\r\nb" becomes "a", two blanks and "b", and the
    // length stays the same.
    if (c == '\r' || c == '\n') c = ' ';
  }
  response.body =
      "the database does not take reports" + (cause.empty() ? std::string() : ": " + cause) + "\r\n";
  return response;
}

void AddHealthRoute(RouteTable& routes, std::function<bool()> healthy,
                    std::function<std::string()> trouble) {
  RouteOptions options;
  options.open = true;
  // Answered on the io thread from the writer's state, never queued behind the worker threads:
  // a load balancer asks while the page or an export keeps every worker busy, and must not take
  // the node out for that.
  routes.AddAsync(
      "/health",
      [healthy = std::move(healthy), trouble = std::move(trouble)](const HttpRequest&,
                                                                   ReplyFunction reply) {
        // Asked once and kept, so the status and the choice to give a cause rest on the same
        // reading even if the state changes in between.
        const bool up = healthy();
        // The cause is fetched only when the store is down. Without a trouble function the reply
        // simply has no cause; calling an empty std::function would throw.
        reply(HealthResponse(up, up || !trouble ? std::string() : trouble()));
      },
      options);
}

void AddMetricsRoute(RouteTable& routes, std::function<MetricsSnapshot()> snapshot) {
  routes.Add("/metrics", [snapshot = std::move(snapshot)](const HttpRequest&) {
    // The content type names the version of the Prometheus text format that RenderMetrics writes,
    // so the two have to change together.
    HttpResponse response = HttpResponse::Text(200, "text/plain; version=0.0.4; charset=utf-8",
                                               RenderMetrics(snapshot()));
    response.SetHeader("Cache-Control", "no-store");
    return response;
  });
}

}  // namespace stats
