#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "HttpTypes.h"

namespace stats {

// True when both texts are equal, in a time that depends only on their lengths' maximum, not on
// where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// The value of one cookie in a Cookie header, nullopt when it has none of that name.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

// Counts wrong tokens per client address in a sliding minute; past the allowance an address is
// refused without its token being looked at until the minute is over. Holds at most `capacity`
// addresses (the oldest are forgotten first), so a flood of addresses cannot grow it. Thread-safe.
class FailureThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit FailureThrottle(int allowance = 5, std::size_t capacity = 10000);

  // Seconds until the address may try again; 0 when it may now.
  int RetryAfter(const std::string& address, Clock::time_point now);
  void Failed(const std::string& address, Clock::time_point now);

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

// Who may see the dashboard. With a token: requests with `Authorization: Bearer TOKEN` or the
// session cookie that the login form sets; without one: only requests on a loopback listener.
// Thread-safe: the guard and the login route run on any worker thread.
class DashboardAccess {
 public:
  static constexpr const char* CookieName = "uninstall_stats_session";
  static constexpr std::size_t MaxSessions = 1000;

  // An empty token: no token configured.
  explicit DashboardAccess(std::string token);

  bool TokenRequired() const { return !token_.empty(); }

  // The RouteTable guard: nullopt lets the request through; otherwise 401 (with the login form
  // for a browser, nothing else), 403 off loopback without a token, or 429 after repeated wrong
  // tokens from one address.
  std::optional<HttpResponse> Check(const HttpRequest& request);

  // GET /login shows the form; POST /login (form field `token`) sets the session cookie and goes
  // to the page, or answers 401 with the form again.
  HttpResponse Login(const HttpRequest& request);

 private:
  bool ValidSession(std::string_view id);
  std::string NewSession();
  HttpResponse Refused(const HttpRequest& request, bool wrongToken);

  std::string token_;
  FailureThrottle throttle_;
  std::mutex mutex_;
  std::unordered_set<std::string> sessions_;
};

}  // namespace stats
