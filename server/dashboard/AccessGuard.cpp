/*
 * Decides who may reach the dashboard and answers those who may not. A request meets the gates in
 * a fixed order: a token must be configured, the Host must be allowed, and then a session cookie
 * or the token itself must match. Wrong tokens and failed sign-in links feed one throttle, which
 * is asked only after the comparison has failed. A successful login puts a new session id into a
 * cookie, and later requests get in by that id. One clock drives the sessions, links and throttle.
 */
#include "AccessGuard.h"

#include <algorithm>
#include <cctype>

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
  HttpResponse response = HttpResponse::Text(status, "text/html; charset=utf-8", std::move(body));
  response.SetHeader("Cache-Control", "no-store");
  response.SetHeader("Content-Security-Policy", std::string(PageSecurityPolicy));
  return response;
}

HttpResponse Plain(int status, std::string body) {
  HttpResponse response = HttpResponse::Text(status, "text/plain; charset=utf-8", std::move(body));
  response.SetHeader("Cache-Control", "no-store");
  return response;
}

// 303 makes the browser fetch the target with GET, so a posted token is not sent on. The location
// is written as it stands: callers pass a fixed path or one from LocalRedirectTarget.
HttpResponse Redirect(const std::string& location) {
  HttpResponse response = Page(303, "");
  response.SetHeader("Location", location);
  return response;
}

// Only these two paths can answer in HTML; elsewhere, or when Accept does not name text/html, a
// refusal is plain text.
bool WantsPage(const HttpRequest& request) {
  if (request.path != "/" && request.path != "/login") return false;
  const auto accept = request.header ? request.header("Accept") : std::nullopt;
  return accept && accept->find("text/html") != std::string::npos;
}

std::optional<std::string> Header(const HttpRequest& request, std::string_view name) {
  return request.header ? request.header(name) : std::nullopt;
}

std::optional<std::string> SessionCookie(const HttpRequest& request) {
  const auto cookies = Header(request, "Cookie");
  return cookies ? CookieValue(*cookies, DashboardAccess::CookieName) : std::nullopt;
}

// Shared by setting and clearing the cookie, because a browser replaces a cookie only when its
// path agrees too. Over plain HTTP browsers generally drop a Secure cookie, hence the condition.
std::string CookieFlags(const HttpRequest& request) {
  return std::string("; Path=/; HttpOnly; SameSite=Strict") + (request.secure ? "; Secure" : "");
}

constexpr const char* WrongToken = "That token is not right.";

}  // namespace

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  const std::size_t length = std::max(a.size(), b.size());
  // Unequal lengths must count by themselves: the shorter text is padded with zero bytes below, so
  // "ab" would otherwise equal "ab" plus a zero byte.
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

// The first cookie of the name wins, and only the first equals sign splits: in "a=1; b=x=y" the
// name b gives "x=y". An empty value comes back as an empty string, not as nullopt.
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

std::string HostName(std::string_view host) {
  host = Trim(host);
  // An IPv6 address has colons of its own, so a bracketed one is cut after its bracket, not at the
  // last colon.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close != std::string_view::npos) host = host.substr(0, close + 1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  // The port has to be gone first: "example.:80" shows its trailing dot only after the cut.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string name(host);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool HostAllowed(const std::optional<std::string>& host, const std::vector<std::string>& allowed) {
  if (allowed.empty()) return true;
  if (!host) return false;
  const std::string name = HostName(*host);
  // A list entry such as ":80" reduces to an empty name as well, so an empty Host must be turned
  // away before the comparison.
  if (name.empty()) return false;
  return std::any_of(allowed.begin(), allowed.end(),
                     [&name](const std::string& one) { return HostName(one) == name; });
}

std::string LocalRedirectTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return "/";
  if (target.size() > 1 && (target[1] == '/' || target[1] == '\\')) return "/";
  for (const char c : target) {
    // Plain char may be signed; without the cast, bytes above 0x7f would be negative and land in
    // the wrong range.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) return "/";
  }
  return std::string(target);
}

FailureThrottle::FailureThrottle(int allowance, std::size_t capacity)
    : allowance_(allowance), capacity_(capacity) {}

int FailureThrottle::RetryAfter(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.failures < allowance_) return 0;
  // The minute runs from the window's first failure; later failures do not move it.
  const auto end = found->second.windowStart + std::chrono::minutes(1);
  if (now >= end) {
    entries_.erase(found);
    return 0;
  }
  // Rounded up because 0 means "may try now": 17.3 seconds left give 18, and 0.2 give 1.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(end - now).count());
}

void FailureThrottle::Failed(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    if (entries_.size() >= capacity_) Forget(now);
    found = entries_.emplace(key, Entry{0, now}).first;
  } else if (now - found->second.windowStart >= std::chrono::minutes(1)) {
    found->second = Entry{0, now};
  }
  ++found->second.failures;
}

// Failed calls this with mutex_ held, so it must not lock again.
void FailureThrottle::Forget(Clock::time_point now) {
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    entry = now - entry->second.windowStart >= std::chrono::minutes(1) ? entries_.erase(entry)
                                                                       : std::next(entry);
  }
  // Still full of keys failing in this very minute: forget the one whose window began first.
  if (entries_.size() >= capacity_) {
    entries_.erase(std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.windowStart < b.second.windowStart; }));
  }
}

// settings_ is declared first and so is initialized first; the id stores read their lifetimes from
// it, since the parameter has been moved from by then.
DashboardAccess::DashboardAccess(AccessSettings settings)
    : settings_(std::move(settings)),
      sessions_(settings_.sessionLifetime, MaxSessions),
      signInNonces_(settings_.signInLinkLifetime, MaxSignInLinks) {}

DashboardAccess::Clock::time_point DashboardAccess::Now() const {
  return settings_.now ? settings_.now() : Clock::now();
}

std::optional<HttpResponse> DashboardAccess::Misdirected(const HttpRequest& request) const {
  if (HostAllowed(Header(request, "Host"), settings_.hosts)) return std::nullopt;
  return Plain(421, "The dashboard does not answer to this host name.\n");
}

// Call this only once a token or link has proved wrong. nullopt means that the failure was counted
// and the caller writes its own 401. With the default allowance of 5, the sixth wrong try within
// the minute gets the 429. A throttled try is not counted, so trying on does not lengthen the
// wait.
std::optional<HttpResponse> DashboardAccess::WrongAttempt(const HttpRequest& request,
                                                          Clock::time_point now) {
  const int wait = throttle_.RetryAfter(request.clientKey, now);
  if (wait == 0) {
    throttle_.Failed(request.clientKey, now);
    return std::nullopt;
  }
  HttpResponse response = Plain(429, "Too many wrong tokens; try again later.\n");
  response.RetryAfter(wait);
  return response;
}

std::optional<HttpResponse> DashboardAccess::Check(const HttpRequest& request) {
  if (!TokenSet()) {
    return Plain(404,
                 "No dashboard token is set: make one with `uninstall-stats token --output FILE` "
                 "and start with --dashboard-token-file FILE.\n");
  }
  if (auto misdirected = Misdirected(request)) return misdirected;
  const Clock::time_point now = Now();
  const auto authorization = Header(request, "Authorization");
  // The cookie counts only when there is no Authorization header, so a wrong token is refused even
  // beside a valid session. A missing or expired session does not feed the throttle.
  if (!authorization) {
    const auto session = SessionCookie(request);
    if (session && sessions_.Valid(*session, now)) return std::nullopt;
    return Refused(request, false);
  }
  // The token is compared before the throttle is asked, so that the maker's right token gets
  // in even while others' wrong ones keep the throttle busy for this very client key.
  const std::string_view value = *authorization;
  constexpr std::string_view scheme = "Bearer ";
  // The scheme must match exactly, case included; any other Authorization value is treated as a
  // wrong token.
  if (value.size() > scheme.size() && value.substr(0, scheme.size()) == scheme &&
      ConstantTimeEquals(value.substr(scheme.size()), settings_.token)) {
    return std::nullopt;
  }
  if (auto refused = WrongAttempt(request, now)) return refused;
  return Refused(request, true);
}

HttpResponse DashboardAccess::Refused(const HttpRequest& request, bool wrongToken) {
  HttpResponse response = WantsPage(request)
                              ? Page(401, LoginPage(wrongToken ? WrongToken : ""))
                              : Plain(401, wrongToken ? "Wrong token.\n" : "A token is needed.\n");
  response.SetHeader("WWW-Authenticate", "Bearer realm=\"uninstall-stats\"");
  return response;
}

HttpResponse DashboardAccess::SignedIn(const HttpRequest& request, const std::string& target) {
  // Despite its name this holds seconds, the unit of Max-Age: 30 days are 2592000.
  const auto days = std::chrono::duration_cast<std::chrono::seconds>(sessions_.Lifetime());
  HttpResponse response = Redirect(target);
  response.SetHeader("Set-Cookie", std::string(CookieName) + "=" + sessions_.Issue(Now()) +
                                       "; Max-Age=" + std::to_string(days.count()) +
                                       CookieFlags(request));
  return response;
}

HttpResponse DashboardAccess::Login(const HttpRequest& request) {
  // Check always returns its 404 when no token is set, so the dereference holds. This has to
  // precede the comparison below, where an absent form field would equal an empty token.
  if (!TokenSet()) return *Check(request);
  if (auto misdirected = Misdirected(request)) return *misdirected;
  const Clock::time_point now = Now();
  if (request.method != "POST") {
    std::optional<std::string> nonce;
    std::string target = "/";
    for (const auto& [key, value] : ParseFormQuery(request.query)) {
      if (key == "once") nonce = value;
      if (key == "to") target = LocalRedirectTarget(value);
    }
    // HEAD (a link checker, say) sees the form: only a GET may spend a sign-in link.
    if (!nonce || request.method != "GET") return Page(200, LoginPage(""));
    // Tried before the throttle, so a good link works even while wrong tries from the same client
    // key are refused; a failed one counts among them.
    if (signInNonces_.Consume(*nonce, now)) return SignedIn(request, target);
    if (auto refused = WrongAttempt(request, now)) return *refused;
    return Page(401, LoginPage("That sign-in link is used or out of date; sign in with the "
                               "token, or have the server make a new link."));
  }
  std::string token;
  for (const auto& [key, value] : ParseFormQuery(request.body)) {
    if (key == "token") token = value;
  }
  if (ConstantTimeEquals(token, settings_.token)) return SignedIn(request, "/");
  if (auto refused = WrongAttempt(request, now)) return *refused;
  return Page(401, LoginPage(WrongToken));
}

HttpResponse DashboardAccess::Logout(const HttpRequest& request) {
  if (!TokenSet()) return *Check(request);
  if (auto misdirected = Misdirected(request)) return *misdirected;
  // Removing the id here ends the session even if a copy of the cookie lives on. Without a cookie
  // the answer is the same.
  if (const auto session = SessionCookie(request)) sessions_.Remove(*session);
  HttpResponse response = Redirect("/login");
  response.SetHeader("Set-Cookie", std::string(CookieName) + "=; Max-Age=0" + CookieFlags(request));
  return response;
}

std::string DashboardAccess::IssueSignInNonce() { return signInNonces_.Issue(Now()); }

}  // namespace stats
