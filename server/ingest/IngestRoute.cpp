/*
 * Turns a report request into a stored record and a reply. The handler checks step by step, and
 * each failed check replies and returns at once. A GET that passes is not answered by the handler
 * but by the writer's callback, so the confirming body is sent only once the writer says the
 * report was stored.
 */
#include "IngestRoute.h"

#include <chrono>
#include <utility>

#include "IngestQuery.h"
#include "VersionSplit.h"
#include "WireContract.h"

namespace stats {

namespace {

HttpResponse TextReply(int status, std::string body) {
  return HttpResponse::Text(status, "text/plain", std::move(body));
}

HttpResponse Confirmed() { return TextReply(200, wire::ConfirmingBody); }

// No "OK" in any refusal: the program looks for it as the body's last line.
HttpResponse NotStored() { return TextReply(503, "Not stored, try again later\r\n"); }

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Taken from the steady clock, so a change of the system time cannot move the limiter's minutes.
// The number means nothing as a date.
std::int64_t MonotonicMinute() {
  return std::chrono::duration_cast<std::chrono::minutes>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void AddIngestRoute(RouteTable& routes, IngestSettings settings) {
  auto handler = [settings = std::move(settings)](const HttpRequest& request, ReplyFunction reply) {
    // Runs before the query is parsed, so malformed reports use up a client's allowance too.
    if (settings.rateLimiter &&
        !settings.rateLimiter->Allow(request.clientKey, MonotonicMinute())) {
      HttpResponse refused = TextReply(429, "Too many reports from this address\r\n");
      refused.RetryAfter(60);
      return reply(std::move(refused));
    }
    IngestParse parsed = ParseIngestQuery(request.query, *settings.decoder);
    if (!parsed.report) return reply(TextReply(400, "Bad report: " + parsed.error + "\r\n"));
    // Must come before the product check, which then sees the code without its version.
    if (settings.splitVersions) {
      ProductVersion split = SplitProductVersion(parsed.report->product);
      parsed.report->product = std::move(split.product);
      parsed.report->version = std::move(split.version);
    }
    if (settings.products && !settings.products->Allows(parsed.report->product)) {
      return reply(TextReply(404, "Unknown product\r\n"));
    }
    if (request.method == "HEAD") {
      return reply(settings.writer->Healthy() ? Confirmed() : NotStored());
    }
    parsed.report->receivedAtMs = NowMs();
    // The reply function moves into the callback, so nothing after this call may use it.
    settings.writer->Submit(std::move(*parsed.report), [reply = std::move(reply)](bool stored) {
      reply(stored ? Confirmed() : NotStored());
    });
  };
  RouteOptions options;
  options.open = true;
  routes.AddAsync(kIngestPath, std::move(handler), options);
}

}  // namespace stats
