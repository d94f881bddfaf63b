/*
 * Opens the dashboard to holders of a share link. A link's path yields a token, whose hash is
 * looked up and whose expiry is checked; success answers with a cookie and a redirect to the
 * product's page. Later requests can bring the token back in that cookie and pass through the same
 * admission. The database connection is shared under a mutex and opened at the first lookup.
 */
#include "ShareAccess.h"

#include <algorithm>

#include "DashboardView.h"

namespace stats {

namespace {

HttpResponse Plain(int status, std::string body) {
  HttpResponse response = HttpResponse::Text(status, "text/plain; charset=utf-8", std::move(body));
  response.SetHeader("Cache-Control", "no-store");
  response.SetHeader("Referrer-Policy", "no-referrer");
  return response;
}

bool UrlSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Longer than any token `share` makes (43), short enough to hash at no cost.
constexpr std::size_t MaxTokenLength = 128;

}  // namespace

// Judges the path alone; that the product asked for is the link's own has to be checked by the
// caller.
bool ShareMaySee(std::string_view path) {
  return path == "/" || path == "/export/counts.csv" || path == "/export/counts.json";
}

std::optional<std::string> ShareTokenOfPath(std::string_view path) {
  constexpr std::string_view prefix = "/s/";
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view token = path.substr(prefix.size());
  if (token.empty() || token.size() > MaxTokenLength) return std::nullopt;
  // Refuses "/s/abc/d" for its slash, and also keeps semicolons and line breaks out of the cookie
  // header that Open builds from the token.
  if (!std::all_of(token.begin(), token.end(), UrlSafe)) return std::nullopt;
  return std::string(token);
}

std::optional<std::string> ShareCookie(const std::optional<std::string>& cookieHeader) {
  if (!cookieHeader) return std::nullopt;
  return CookieValue(*cookieHeader, ShareAccess::CookieName);
}

ShareAccess::ShareAccess(std::string database, std::function<std::int64_t()> nowMs)
    : database_(std::move(database)), nowMs_(std::move(nowMs)) {}

std::int64_t ShareAccess::NowMs() const {
  if (nowMs_) return nowMs_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The lock covers opening and lookup alike, so one thread at a time uses the connection.
std::optional<ShareLink> ShareAccess::Find(const std::string& hash) {
  std::lock_guard lock(mutex_);
  try {
    if (!links_) links_ = OpenShareLinks(database_);
    return links_->FindByHash(hash);
  } catch (...) {
    // A broken connection is not used again: the next lookup opens a new one.
    links_.reset();
    throw;
  }
}

std::variant<ShareLink, HttpResponse> ShareAccess::Admit(const std::string& token,
                                                         const std::string& clientKey) {
  const Clock::time_point now = Clock::now();
  // Checked before hashing and lookup, so a throttled client is refused even with a valid token.
  if (const int wait = throttle_.RetryAfter(clientKey, now); wait > 0) {
    HttpResponse response = Plain(429, "Too many wrong share links; try again later.\n");
    response.RetryAfter(wait);
    return response;
  }
  std::optional<ShareLink> link;
  try {
    link = Find(ShareTokenHash(token));
  } catch (const std::exception&) {
    // A database failure is not counted against the client, whose token may well be good.
    return Plain(503, "The database cannot be read now.\n");
  }
  if (link && ShareLinkValid(*link, NowMs())) return *link;
  // Unknown, expired and revoked links share one count and one reply, so the answer does not tell
  // which it was.
  throttle_.Failed(clientKey, now);
  return Plain(403, "This share link is unknown, out of date or revoked.\n");
}

HttpResponse ShareAccess::Open(const HttpRequest& request) {
  const auto token = ShareTokenOfPath(request.path);
  if (!token) return Plain(404, "Not found.\n");
  auto admitted = Admit(*token, request.clientKey);
  if (auto* refused = std::get_if<HttpResponse>(&admitted)) return std::move(*refused);
  const ShareLink& link = std::get<ShareLink>(admitted);
  const std::int64_t leftMs = link.expiresAtMs - NowMs();
  HttpResponse response = Plain(303, "");
  // The product is form-encoded, so that a "&" or a space in its name stays within the parameter.
  response.SetHeader("Location", "/?product=" + FormEncode(link.product));
  // Whole seconds are rounded down, but at least 1: with 999 ms left the division gives 0, and
  // Max-Age=0 would make the browser drop the cookie at once.
  response.SetHeader("Set-Cookie",
                     std::string(CookieName) + "=" + *token +
                         "; Max-Age=" + std::to_string(std::max<std::int64_t>(leftMs / 1000, 1)) +
                         "; Path=/; HttpOnly; SameSite=Lax" + (request.secure ? "; Secure" : ""));
  return response;
}

std::string ShareLinkUrl(std::string_view publicUrl, std::string_view token) {
  std::string url(publicUrl);
  // An address ending in "/stats" or "/stats/" gives the same ".../stats/s/TOKEN".
  if (url.empty() || url.back() != '/') url += '/';
  return url + "s/" + std::string(token);
}

}  // namespace stats
