#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "AccessGuard.h"
#include "HttpTypes.h"
#include "ShareLinks.h"

namespace stats {

// What a read-only share link may open: the page of its one product and that page's aggregated
// exports (/, /export/counts.csv, /export/counts.json, each with product=P), besides the open
// style sheet and script. Never the raw exports, /api/summary, another product or the page of
// all products.
bool ShareMaySee(std::string_view path);

// The token of a share link's path ("/s/TOKEN" -> "TOKEN"); nullopt for anything else (an empty
// token, a further slash, a character outside URL-safe base64), which is then no link at all.
std::optional<std::string> ShareTokenOfPath(std::string_view path);

// How a link opens the page. GET /s/TOKEN looks the token's hash up; a valid link sets the share
// cookie (the token itself, HttpOnly, SameSite=Lax so that the link works when opened from a
// mail or a chat, Path=/, for as long as the link is good) and sends the browser on to
// /?product=P. The token is never in the URL of a page, so that no Referer or history entry of
// the page holds it; its own reply says Referrer-Policy: no-referrer as well. Every request that
// the share cookie lets in is looked up again, so that an expiry or a `share --revoke` holds at
// once, also for a cookie already set. Wrong tokens are throttled per client key like wrong
// sign-ins, before the database is asked. Thread-safe; the lookups run on the dashboard's own
// threads (one connection, in turn: a lookup by primary key takes microseconds).
class ShareAccess {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* CookieName = "uninstall_stats_share";

  // `nowMs`: the wall clock in Unix milliseconds for the links' expiry (empty: the system's).
  ShareAccess(std::string database, std::function<std::int64_t()> nowMs = {});

  // The valid link of a token, or the refusal to send (403 for an unknown, expired or
  // revoked link, which the routes of a cookie answer as without one; 429 while the client key
  // is throttled; 503 when the database fails).
  std::variant<ShareLink, HttpResponse> Admit(const std::string& token,
                                              const std::string& clientKey);

  // GET /s/TOKEN (path in `request.path`), as above.
  HttpResponse Open(const HttpRequest& request);

 private:
  std::int64_t NowMs() const;
  std::optional<ShareLink> Find(const std::string& hash);

  std::string database_;
  std::function<std::int64_t()> nowMs_;
  FailureThrottle throttle_;
  std::mutex mutex_;
  std::unique_ptr<ShareLinks> links_;
};

// The value of the share cookie in a Cookie header, nullopt without one.
std::optional<std::string> ShareCookie(const std::optional<std::string>& cookieHeader);

// The link that `share` prints: the dashboard's public address (with or without its trailing
// slash, a path below the host kept, for a dashboard behind a front under /stats/) and
// s/TOKEN.
std::string ShareLinkUrl(std::string_view publicUrl, std::string_view token);

}  // namespace stats
