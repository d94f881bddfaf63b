#include "AccessGuard.h"

#include <algorithm>
#include <random>

#include "DashboardView.h"
#include "SummaryPage.h"

namespace stats {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

HttpResponse Page(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"},
                      {"Cache-Control", "no-store"},
                      {"Content-Security-Policy",
                       "default-src 'none'; style-src 'self'; script-src 'self'; "
                       "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"}};
  response.body = std::move(body);
  return response;
}

HttpResponse Plain(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
  response.body = std::move(body);
  return response;
}

bool WantsPage(const HttpRequest& request) {
  if (request.path != "/" && request.path != "/login") return false;
  const auto accept = request.header ? request.header("Accept") : std::nullopt;
  return accept && accept->find("text/html") != std::string::npos;
}

}  // namespace

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t length = std::max(a.size(), b.size());
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semicolon = header.find(';');
    const std::string_view part = Trim(header.substr(0, semicolon));
    header =
        semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && Trim(part.substr(0, eq)) == name) {
      return std::string(Trim(part.substr(eq + 1)));
    }
  }
  return std::nullopt;
}

FailureThrottle::FailureThrottle(int allowance, std::size_t capacity)
    : allowance_(allowance), capacity_(capacity) {}

int FailureThrottle::RetryAfter(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(address);
  if (found == entries_.end() || found->second.failures < allowance_) return 0;
  const auto end = found->second.windowStart + std::chrono::minutes(1);
  if (now >= end) {
    entries_.erase(found);
    return 0;
  }
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(end - now).count());
}

void FailureThrottle::Failed(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(address);
  if (found == entries_.end()) {
    if (entries_.size() >= capacity_) Forget(now);
    found = entries_.emplace(address, Entry{0, now}).first;
  } else if (now - found->second.windowStart >= std::chrono::minutes(1)) {
    found->second = Entry{0, now};
  }
  ++found->second.failures;
}

void FailureThrottle::Forget(Clock::time_point now) {
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    entry = now - entry->second.windowStart >= std::chrono::minutes(1) ? entries_.erase(entry)
                                                                       : std::next(entry);
  }
  // Still full of addresses failing in this very minute: forget the one whose window began first.
  if (entries_.size() >= capacity_) {
    entries_.erase(std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.windowStart < b.second.windowStart; }));
  }
}

DashboardAccess::DashboardAccess(std::string token) : token_(std::move(token)) {}

std::optional<HttpResponse> DashboardAccess::Check(const HttpRequest& request) {
  if (!TokenRequired()) {
    if (request.loopbackListener) return std::nullopt;
    return Plain(403,
                 "The dashboard answers only on a loopback listener while no "
                 "--dashboard-token-file is set.\n");
  }
  const auto authorization = request.header ? request.header("Authorization") : std::nullopt;
  const auto cookies = request.header ? request.header("Cookie") : std::nullopt;
  const auto session = cookies ? CookieValue(*cookies, CookieName) : std::nullopt;
  if (!authorization && session && ValidSession(*session)) return std::nullopt;
  if (!authorization) return Refused(request, false);
  const int wait = throttle_.RetryAfter(request.clientKey, FailureThrottle::Clock::now());
  if (wait > 0) {
    HttpResponse response = Plain(429, "Too many wrong tokens; try again later.\n");
    response.headers.emplace_back("Retry-After", std::to_string(wait));
    return response;
  }
  const std::string_view value = *authorization;
  constexpr std::string_view scheme = "Bearer ";
  if (value.size() > scheme.size() && value.substr(0, scheme.size()) == scheme &&
      ConstantTimeEquals(value.substr(scheme.size()), token_)) {
    return std::nullopt;
  }
  throttle_.Failed(request.clientKey, FailureThrottle::Clock::now());
  return Refused(request, true);
}

HttpResponse DashboardAccess::Refused(const HttpRequest& request, bool wrongToken) {
  HttpResponse response = WantsPage(request)
                              ? Page(401, LoginPage(wrongToken))
                              : Plain(401, wrongToken ? "Wrong token.\n" : "A token is needed.\n");
  response.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"uninstall-stats\"");
  return response;
}

HttpResponse DashboardAccess::Login(const HttpRequest& request) {
  if (request.method != "POST") return Page(200, LoginPage(false));
  if (!TokenRequired()) {
    HttpResponse response = Page(303, "");
    response.headers.emplace_back("Location", "/");
    return response;
  }
  const int wait = throttle_.RetryAfter(request.clientKey, FailureThrottle::Clock::now());
  if (wait > 0) {
    HttpResponse response = Plain(429, "Too many wrong tokens; try again later.\n");
    response.headers.emplace_back("Retry-After", std::to_string(wait));
    return response;
  }
  std::string token;
  for (const auto& [key, value] : ParseFormQuery(request.body)) {
    if (key == "token") token = value;
  }
  if (!ConstantTimeEquals(token, token_)) {
    throttle_.Failed(request.clientKey, FailureThrottle::Clock::now());
    return Page(401, LoginPage(true));
  }
  HttpResponse response = Page(303, "");
  response.headers.emplace_back("Location", "/");
  response.headers.emplace_back("Set-Cookie", std::string(CookieName) + "=" + NewSession() +
                                                  "; Path=/; HttpOnly; SameSite=Strict" +
                                                  (request.secure ? "; Secure" : ""));
  return response;
}

bool DashboardAccess::ValidSession(std::string_view id) {
  std::lock_guard lock(mutex_);
  return sessions_.count(std::string(id)) > 0;
}

std::string DashboardAccess::NewSession() {
  std::random_device random;  // the system's random source
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 8; ++i) {
    const unsigned value = random();
    for (int shift = 0; shift < 32; shift += 4) id += hex[(value >> shift) & 15];
  }
  std::lock_guard lock(mutex_);
  // A bounded number of sessions: past it, the oldest sign-ins must sign in again. The set has no
  // order, so any one of them goes; that is rare and costs a sign-in, never access.
  if (sessions_.size() >= MaxSessions) sessions_.erase(sessions_.begin());
  sessions_.insert(id);
  return id;
}

}  // namespace stats
