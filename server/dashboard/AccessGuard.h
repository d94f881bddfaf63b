#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ExpiringIds.h"
#include "HttpTypes.h"

namespace stats {

// True when both texts are equal, in a time that depends only on their lengths' maximum, not on
// where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// The value of one cookie in a Cookie header, nullopt when it has none of that name.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

// The Host header's name without its port, in lower case, without a trailing dot ("Stats.Example.
// com.:8443" -> "stats.example.com", "[::1]:80" -> "[::1]").
std::string HostName(std::string_view host);

// The request's Host may reach the dashboard: `allowed` is empty (any host), or holds its name
// (compared as HostName gives both).
bool HostAllowed(const std::optional<std::string>& host, const std::vector<std::string>& allowed);

// Where a sign-in may send the browser on: `target` when it is a path on this server ("/",
// "/?product=X"), else "/". A "//host" or "/\host" would leave the server, and control or blank
// characters could split the header, so those go to "/".
std::string LocalRedirectTarget(std::string_view target);

// Counts wrong tokens per client key in a sliding minute; past the allowance a key gets 429 for
// its wrong tokens until the minute is over. Holds at most `capacity` keys (the oldest are
// forgotten first), so a flood of keys cannot grow it. Thread-safe.
class FailureThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit FailureThrottle(int allowance = 5, std::size_t capacity = 10000);

  // Seconds until the key may try again; 0 when it may now.
  int RetryAfter(const std::string& key, Clock::time_point now);
  void Failed(const std::string& key, Clock::time_point now);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point windowStart;
  };
  void Forget(Clock::time_point now);

  int allowance_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

// The sessions' lifetime unless --session-days says otherwise.
constexpr int DefaultSessionDays = 30;
// How long a sign-in link stays good (it is good once).
constexpr int SignInLinkMinutes = 10;

struct AccessSettings {
  // Empty: no token, so no dashboard at all (every guarded path answers 404 saying how to set
  // one). Otherwise at least MinimumTokenLength characters; ReadTokenFile sees to that.
  std::string token;
  // The Host names the dashboard answers to (421 for others); empty: any.
  std::vector<std::string> hosts;
  std::chrono::seconds sessionLifetime = std::chrono::hours(24) * DefaultSessionDays;
  std::chrono::seconds signInLinkLifetime = std::chrono::minutes(SignInLinkMinutes);
  // The clock of the sessions, the links and the throttle; a test may move it.
  std::function<std::chrono::steady_clock::time_point()> now;
};

// Who may see the dashboard: requests with `Authorization: Bearer TOKEN`, or with the session
// cookie that a sign-in sets (the login form with the token, or a one-use sign-in link). A right
// token always gets in, however many wrong ones came before from anywhere; only wrong ones are
// throttled, per client key. Guessing is hopeless anyway (a token has at least 32 characters, a
// made one 256 bits); the throttle keeps a guesser's flood short. Thread-safe: the guard and the
// login routes run on any worker thread.
class DashboardAccess {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char* CookieName = "uninstall_stats_session";
  static constexpr std::size_t MaxSessions = 1000;
  static constexpr std::size_t MaxSignInLinks = 16;

  explicit DashboardAccess(AccessSettings settings);

  bool TokenSet() const { return !settings_.token.empty(); }

  // The RouteTable guard: nullopt lets the request through; otherwise 404 without a token, 421
  // for a Host not in the list, 401 (with the login form for a browser, nothing else), or 429 for
  // a wrong token after repeated wrong ones from the same client key.
  std::optional<HttpResponse> Check(const HttpRequest& request);

  // GET /login shows the form; GET /login?once=NONCE[&to=PATH] signs in with a sign-in link;
  // POST /login (form field `token`) signs in with the token. A sign-in sets the session cookie
  // and goes to the page (or PATH); a wrong one answers 401 with the form again.
  HttpResponse Login(const HttpRequest& request);

  // POST /logout: ends the cookie's session, clears the cookie and goes to the login form.
  HttpResponse Logout(const HttpRequest& request);

  // A new sign-in nonce: good once, for settings.signInLinkLifetime. The link is
  // /login?once=NONCE. It is random, never derived from the token.
  std::string IssueSignInNonce();

 private:
  Clock::time_point Now() const;
  std::optional<HttpResponse> Misdirected(const HttpRequest& request) const;
  std::optional<HttpResponse> WrongAttempt(const HttpRequest& request, Clock::time_point now);
  HttpResponse Refused(const HttpRequest& request, bool wrongToken);
  HttpResponse SignedIn(const HttpRequest& request, const std::string& target);

  AccessSettings settings_;
  FailureThrottle throttle_;
  ExpiringIds sessions_;
  ExpiringIds signInNonces_;
};

}  // namespace stats
