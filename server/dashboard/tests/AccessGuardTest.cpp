/*
 * Tests who gets into the dashboard: the bearer token, the login form, one-time sign-in links,
 * session cookies, the list of allowed hosts and the slowing of wrong guesses. Small builders make
 * requests without a server, and the tests hand them to DashboardAccess, whose Check returns
 * nothing to let a request through or else the reply that refuses it. A session id read out of one
 * reply's Set-Cookie goes back in a later request's Cookie, so order matters within a test. Where
 * time matters, the test moves a clock of its own or passes the times in, and never sleeps.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "AccessGuard.h"

namespace stats {
namespace {

using Clock = DashboardAccess::Clock;

// A GET of the API from one client. The key stands for the client when wrong tokens are counted,
// so tests that need separate counts pass different keys.
HttpRequest Request(std::map<std::string, std::string> headers, std::string key = "192.0.2.1") {
  HttpRequest request;
  request.method = "GET";
  request.path = "/api/summary";
  request.target = "/api/summary";
  request.clientKey = std::move(key);
  // Captures a copy of the map, because the parameter is gone by the time the header is looked up.
  // The lookup is exact in case, unlike real HTTP, so a test must spell a header name just as the
  // code under test asks for it.
  request.header = [headers](std::string_view name) -> std::optional<std::string> {
    const auto found = headers.find(std::string(name));
    if (found == headers.end()) return std::nullopt;
    return found->second;
  };
  return request;
}

HttpRequest Bearer(const std::string& token, const std::string& key) {
  return Request({{"Authorization", "Bearer " + token}}, key);
}

// The body is form-encoded as a browser would send it, so a space in the token is written as a
// plus sign.
HttpRequest LoginPost(const std::string& body, const std::string& key = "192.0.2.1") {
  HttpRequest request = Request({}, key);
  request.method = "POST";
  request.path = "/login";
  request.body = body;
  return request;
}

// Stays a GET, as a followed link is; the query is given without its question mark.
HttpRequest SignInLink(const std::string& query, const std::string& key = "192.0.2.1") {
  HttpRequest request = Request({}, key);
  request.path = "/login";
  request.query = query;
  return request;
}

// Gives the first header whose name matches exactly, or nullopt, so a test can also check that a
// header is absent.
std::optional<std::string> Header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// The session id in a sign-in's Set-Cookie.
std::string SessionOf(const HttpResponse& response) {
  const auto cookie = Header(response, "Set-Cookie");
  if (!cookie) return "";
  const std::string prefix = std::string(DashboardAccess::CookieName) + "=";
  // Another cookie yields an empty id, as a missing one does. A caller that needs a real session
  // therefore has to check the id or use it in a request that must pass.
  if (cookie->rfind(prefix, 0) != 0) return "";
  // The value runs from the equals sign to the first semicolon: "name=abc; Path=/" gives "abc".
  // Without a semicolon, npos less the prefix is still longer than the string, so substr takes all
  // the rest.
  return cookie->substr(prefix.size(), cookie->find(';') - prefix.size());
}

// Another cookie comes first, so the session has to be found among several, as in a browser's
// header.
HttpRequest WithSession(const std::string& id, const std::string& key = "192.0.2.1") {
  return Request({{"Cookie", "a=b; " + std::string(DashboardAccess::CookieName) + "=" + id}}, key);
}

// Maps "let through" to 0, which no HTTP reply uses, so one integer comparison covers both
// outcomes.
int StatusOf(const std::optional<HttpResponse>& refused) { return refused ? refused->status : 0; }

// A DashboardAccess on a clock the test moves.
struct MovedClock {
  // Shared with the function given to the settings: moving the time here is seen by a
  // DashboardAccess that was built earlier, and the time outlives the settings being moved away.
  // It is also why Advance can be const.
  std::shared_ptr<Clock::time_point> now = std::make_shared<Clock::time_point>(Clock::now());
  AccessSettings Settings(std::string token) const {
    AccessSettings settings;
    settings.token = std::move(token);
    settings.now = [now = now] { return *now; };
    return settings;
  }
  void Advance(Clock::duration by) const { *now += by; }
};

AccessSettings WithToken(std::string token, std::vector<std::string> hosts = {}) {
  AccessSettings settings;
  settings.token = std::move(token);
  settings.hosts = std::move(hosts);
  return settings;
}

TEST(ConstantTimeEqualsTest, EqualOnlyWhenEveryByteAndTheLengthAgree) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } rows[] = {{"", "", true},
              {"secret", "secret", true},
              {"secret", "secreT", false},
              {"secret", "secre", false},
              {"secre", "secret", false},
              {"", "x", false}};
  // The rows differ in the last byte or in length, in both directions, so a comparison that stops
  // at the shorter text would fail.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    EXPECT_EQ(ConstantTimeEquals(row.a, row.b), row.equal);
  }
}

TEST(CookieValueTest, FindsOneCookieAmongOthers) {
  EXPECT_EQ(CookieValue("a=1; uninstall_stats_session=abc ; b=2", "uninstall_stats_session"),
            "abc");
  // A cookie whose name merely ends in the wanted one must not match, so searching the header for
  // "name=" is not enough.
  EXPECT_EQ(CookieValue("xuninstall_stats_session=abc", "uninstall_stats_session"), std::nullopt);
  EXPECT_EQ(CookieValue("", "a"), std::nullopt);
}

TEST(HostAllowedTest, TheNameWithoutItsPortInAnyCaseIsCompared) {
  const std::vector<std::string> allowed = {"stats.example.com", "[::1]", "127.0.0.1:8080"};
  const struct {
    std::optional<std::string> host;
    bool allowed;
  } rows[] = {
      {"stats.example.com", true},   {"Stats.Example.COM:8443", true},
      {"stats.example.com.", true},  {"[::1]:8080", true},
      {"127.0.0.1", true},           {"127.0.0.1:9", true},
      {"evil.example.com", false},   {"stats.example.com.evil.net", false},
      {"xstats.example.com", false}, {"", false},
      {std::nullopt, false},         {"[::2]:8080", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host.value_or("(no Host)"));
    EXPECT_EQ(HostAllowed(row.host, allowed), row.allowed);
    // An empty list turns the check off entirely, even for a request without a Host header.
    EXPECT_TRUE(HostAllowed(row.host, {})) << "no list: any host";
  }
}

TEST(LocalRedirectTargetTest, OnlyAPathOnThisServer) {
  // Whatever is not a plain local path becomes "/". Two slashes start a URL on another host, and
  // browsers read a backslash as a slash, so "/\evil.example/" would leave the server too; a line
  // break could add a header to the reply.
  const struct {
    const char* target;
    const char* expected;
  } rows[] = {{"/", "/"},
              {"/?product=PhotoTidy&period=90", "/?product=PhotoTidy&period=90"},
              {"", "/"},
              {"https://evil.example/", "/"},
              {"//evil.example/", "/"},
              {"/\\evil.example/", "/"},
              {"/ok\r\nSet-Cookie: x=1", "/"},
              {"/a b", "/"},
              {"javascript:alert(1)", "/"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    EXPECT_EQ(LocalRedirectTarget(row.target), row.expected);
  }
}

TEST(DashboardAccessTest, EachRequestGetsItsAnswer) {
  const struct {
    const char* name;
    std::string token;
    std::vector<std::string> hosts;
    std::map<std::string, std::string> headers;
    // The rows also fix the order of the checks: an unlisted host gets 421 even with the right
    // token, and without a configured token the answer is 404 whatever is sent.
    int status;  // 0: let through
  } rows[] = {
      {"no token: no dashboard", "", {}, {}, 404},
      {"no token, even with a bearer", "", {}, {{"Authorization", "Bearer x"}}, 404},
      {"token, nothing sent", "s3cret", {}, {}, 401},
      {"right bearer", "s3cret", {}, {{"Authorization", "Bearer s3cret"}}, 0},
      {"wrong bearer", "s3cret", {}, {{"Authorization", "Bearer s3cre"}}, 401},
      {"other scheme", "s3cret", {}, {{"Authorization", "Basic s3cret"}}, 401},
      {"unknown session", "s3cret", {}, {{"Cookie", "uninstall_stats_session=feed"}}, 401},
      {"listed host, right bearer",
       "s3cret",
       {"stats.example.com"},
       {{"Host", "stats.example.com:443"}, {"Authorization", "Bearer s3cret"}},
       0},
      {"other host, right bearer",
       "s3cret",
       {"stats.example.com"},
       {{"Host", "rebound.example.net"}, {"Authorization", "Bearer s3cret"}},
       421},
      {"no Host, right bearer",
       "s3cret",
       {"stats.example.com"},
       {{"Authorization", "Bearer s3cret"}},
       421},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new object for each row, so that the wrong tokens of several rows, all from the same
    // client key, do not add up and turn a 401 into a 429.
    DashboardAccess access(WithToken(row.token, row.hosts));
    const auto refused = access.Check(Request(row.headers));
    EXPECT_EQ(StatusOf(refused), row.status);
    if (refused) {
      EXPECT_EQ(refused->body.find("reports"), std::string::npos) << "no data in a refusal";
      EXPECT_EQ(refused->body.find("s3cret"), std::string::npos) << "no token in a refusal";
    }
    if (row.status == 404) {
      // The 404 must tell the operator which command makes a token, since without one nobody can
      // sign in.
      EXPECT_NE(refused->body.find("uninstall-stats token --output FILE"), std::string::npos)
          << refused->body;
    }
  }
}

TEST(DashboardAccessTest, ABrowserGetsTheLoginFormWithItsRefusal) {
  DashboardAccess access(WithToken("s3cret"));
  // The Accept header is what marks a browser here. The status stays 401 and WWW-Authenticate is
  // still sent, so the form comes in addition to the usual refusal.
  HttpRequest request = Request({{"Accept", "text/html,application/xhtml+xml"}});
  request.path = "/";
  const auto refused = access.Check(request);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_NE(refused->body.find("<form method=\"post\" action=\"/login\">"), std::string::npos);
  EXPECT_EQ(Header(*refused, "WWW-Authenticate"), "Bearer realm=\"uninstall-stats\"");
}

// Five wrong tokens from one key, then: that key's wrong tokens wait, but the right token gets
// in from that key and from any other, by header and by the login form alike.
TEST(DashboardAccessTest, ARightTokenGetsInAfterFiveWrongOnesWhateverTheirKey) {
  DashboardAccess access(WithToken("s3cret"));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("wrong token " + std::to_string(i + 1));
    EXPECT_EQ(StatusOf(access.Check(Bearer("guess", "198.51.100.7"))), 401);
  }
  // The sixth wrong token is the first to be slowed: five are answered with 401, then 429 with the
  // time to wait. The form's 429 below shows that it shares its count with the header.
  const auto slowed = access.Check(Bearer("guess", "198.51.100.7"));
  ASSERT_EQ(StatusOf(slowed), 429);
  EXPECT_TRUE(Header(*slowed, "Retry-After"));
  EXPECT_EQ(access.Login(LoginPost("token=guess", "198.51.100.7")).status, 429);

  const struct {
    const char* name;
    std::string key;
  } rows[] = {{"the same key", "198.51.100.7"}, {"another key", "203.0.113.9"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The key is still being slowed at this point, so this passes only if the token is compared
    // before the wait is applied. Otherwise somebody guessing from a shared address could lock out
    // its rightful users.
    EXPECT_EQ(StatusOf(access.Check(Bearer("s3cret", row.key))), 0);
    const HttpResponse login = access.Login(LoginPost("token=s3cret", row.key));
    EXPECT_EQ(login.status, 303);
    EXPECT_EQ(StatusOf(access.Check(WithSession(SessionOf(login), row.key))), 0);
    EXPECT_EQ(access.Login(SignInLink("once=" + access.IssueSignInNonce(), row.key)).status, 303)
        << "a sign-in link too";
  }
  // Another key's own wrong tokens are counted apart.
  EXPECT_EQ(StatusOf(access.Check(Bearer("guess", "203.0.113.9"))), 401);
}

TEST(FailureThrottleTest, TheMinuteEndsAndMemoryStaysBounded) {
  // Two failures per key and at most three keys, small enough to reach both limits in a few calls.
  FailureThrottle throttle(2, 3);
  const auto start = FailureThrottle::Clock::now();
  throttle.Failed("a", start);
  throttle.Failed("a", start);
  EXPECT_GT(throttle.RetryAfter("a", start), 0);
  EXPECT_EQ(throttle.RetryAfter("a", start + std::chrono::seconds(61)), 0);
  // A fourth key in a full table pushes out the oldest, never grows it.
  throttle.Failed("b", start);
  // The second failure puts b at its limit, so it would have to wait for as long as the table
  // remembers it.
  throttle.Failed("b", start);
  throttle.Failed("c", start + std::chrono::seconds(1));
  throttle.Failed("d", start + std::chrono::seconds(2));
  throttle.Failed("e", start + std::chrono::seconds(3));
  // Only three seconds have passed, so b's minute is not over: 0 can only mean that d and e pushed
  // it out of the three places.
  EXPECT_EQ(throttle.RetryAfter("b", start + std::chrono::seconds(3)), 0);
}

TEST(DashboardAccessTest, LoginSetsAStrictHttpOnlyCookieThatLetsTheBrowserIn) {
  const struct {
    // Max-Age is in seconds: 30 days of 86400 seconds make 2592000. Secure is added only when the
    // login itself came over a secure connection, as a browser would not keep such a cookie from
    // plain HTTP.
    bool secure;
    const char* flags;
  } rows[] = {{false, "; Max-Age=2592000; Path=/; HttpOnly; SameSite=Strict"},
              {true, "; Max-Age=2592000; Path=/; HttpOnly; SameSite=Strict; Secure"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    // The token holds a space and the form sends "s3+cret", so the login succeeds only if the body
    // is form-decoded.
    DashboardAccess access(WithToken("s3 cret"));
    HttpRequest login = LoginPost("token=s3+cret");
    login.secure = row.secure;
    const HttpResponse response = access.Login(login);
    EXPECT_EQ(response.status, 303);
    EXPECT_EQ(Header(response, "Location"), "/");
    const std::string id = SessionOf(response);
    // Base64 carries 6 bits a character, so 256 bits need 43 characters when the padding is left
    // off.
    EXPECT_EQ(id.size(), 43u) << "256 bits in URL-safe base64";
    // Skips the cookie's name and id to compare the flags alone. sizeof counts the literal's
    // closing zero byte, hence the minus one: 24 characters of name and 43 of id make an offset of
    // 67.
    EXPECT_EQ(
        Header(response, "Set-Cookie")->substr(sizeof "uninstall_stats_session=" - 1 + id.size()),
        row.flags);
    EXPECT_FALSE(access.Check(WithSession(id)));
  }
}

TEST(DashboardAccessTest, AWrongLoginShowsTheFormAgainWithoutACookie) {
  DashboardAccess access(WithToken("s3cret"));
  const HttpResponse response = access.Login(LoginPost("token=nope"));
  EXPECT_EQ(response.status, 401);
  EXPECT_FALSE(Header(response, "Set-Cookie"));
  EXPECT_NE(response.body.find("not right"), std::string::npos);
}

TEST(DashboardAccessTest, ASessionEndsAfterItsDaysAndAtLogout) {
  const MovedClock clock;
  AccessSettings settings = clock.Settings("s3cret");
  settings.sessionLifetime = std::chrono::hours(24) * 2;
  DashboardAccess access(std::move(settings));
  const std::string expiring = SessionOf(access.Login(LoginPost("token=s3cret")));
  // Both sessions start at the same moment, so a difference between them later can only come from
  // the logout.
  const std::string other = SessionOf(access.Login(LoginPost("token=s3cret")));
  ASSERT_FALSE(expiring.empty());

  clock.Advance(std::chrono::hours(47));
  EXPECT_EQ(StatusOf(access.Check(WithSession(expiring))), 0) << "within its two days";
  const HttpResponse logout = access.Logout(WithSession(other));
  EXPECT_EQ(logout.status, 303);
  EXPECT_EQ(Header(logout, "Location"), "/login");
  EXPECT_EQ(Header(logout, "Set-Cookie"),
            "uninstall_stats_session=; Max-Age=0; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(StatusOf(access.Check(WithSession(other))), 401) << "signed out";
  EXPECT_EQ(StatusOf(access.Check(WithSession(expiring))), 0) << "logout ends only its own";

  // Now exactly 48 hours after the login, which already counts as ended. The session was used at
  // 47 hours, so this also shows that use does not prolong it.
  clock.Advance(std::chrono::hours(1));
  EXPECT_EQ(StatusOf(access.Check(WithSession(expiring))), 401) << "past its two days";
  EXPECT_EQ(access.Logout(Request({})).status, 303) << "signing out without a session";
}

TEST(DashboardAccessTest, ASignInLinkServesOnceWithinItsMinutes) {
  const MovedClock clock;
  DashboardAccess access(clock.Settings("s3cret"));
  const std::string nonce = access.IssueSignInNonce();
  EXPECT_EQ(nonce.size(), 43u);
  EXPECT_EQ(nonce.find("s3cret"), std::string::npos);

  // Programs that preview links may send a HEAD first; if that spent the nonce, the person
  // following the link would be refused.
  HttpRequest head = SignInLink("once=" + nonce);
  head.method = "HEAD";
  EXPECT_EQ(access.Login(head).status, 200) << "a HEAD does not spend the link";
  // The target is percent-encoded so that its own question mark and equals sign stay inside the to
  // value; it decodes to "/?period=90".
  const HttpResponse first = access.Login(SignInLink("once=" + nonce + "&to=%2F%3Fperiod%3D90"));
  EXPECT_EQ(first.status, 303);
  EXPECT_EQ(Header(first, "Location"), "/?period=90");
  EXPECT_EQ(StatusOf(access.Check(WithSession(SessionOf(first)))), 0);

  // The table is built before the loop runs, so the second row's nonce is issued now and is ten
  // minutes old when its turn comes. The later rows do not depend on the time, so moving the clock
  // does not disturb them.
  const struct {
    const char* name;
    std::string query;
    Clock::duration wait;
  } rows[] = {{"used", "once=" + nonce, {}},
              {"out of date", "once=" + access.IssueSignInNonce(), std::chrono::minutes(10)},
              {"made up", "once=" + std::string(43, 'A'), {}},
              {"the token itself", "once=s3cret", {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    clock.Advance(row.wait);
    const HttpResponse refused = access.Login(SignInLink(row.query));
    EXPECT_EQ(refused.status, 401);
    EXPECT_FALSE(Header(refused, "Set-Cookie"));
  }
  // A link elsewhere than this server goes to the page instead.
  const HttpResponse away =
      access.Login(SignInLink("once=" + access.IssueSignInNonce() + "&to=//evil.example/"));
  EXPECT_EQ(Header(away, "Location"), "/");
}

TEST(DashboardAccessTest, LoginAndLogoutAnswerOnlyToTheListedHosts) {
  // The login below carries the right token, so only the foreign host can be the reason for its
  // refusal.
  DashboardAccess access(WithToken("s3cret", {"stats.example.com"}));
  HttpRequest login = LoginPost("token=s3cret");
  login.header = [](std::string_view name) -> std::optional<std::string> {
    if (name == "Host") return "rebound.example.net";
    return std::nullopt;
  };
  EXPECT_EQ(access.Login(login).status, 421);
  HttpRequest logout = login;
  logout.path = "/logout";
  EXPECT_EQ(access.Logout(logout).status, 421);
}

TEST(ExpiringIdsTest, AFullSetPushesOutTheIdThatEndsFirst) {
  const auto now = ExpiringIds::Clock::now();
  // Ids last an hour and two fit. All checks happen two minutes after the first was issued, so
  // when it is no longer valid it was pushed out, not expired.
  ExpiringIds ids(std::chrono::hours(1), 2);
  const std::string first = ids.Issue(now);
  const std::string second = ids.Issue(now + std::chrono::minutes(1));
  const std::string third = ids.Issue(now + std::chrono::minutes(2));
  EXPECT_FALSE(ids.Valid(first, now + std::chrono::minutes(2)));
  EXPECT_TRUE(ids.Valid(second, now + std::chrono::minutes(2)));
  // Consume removes the id it accepts, while Valid only looks; the same call repeated must
  // therefore fail.
  EXPECT_TRUE(ids.Consume(third, now + std::chrono::minutes(2)));
  EXPECT_FALSE(ids.Consume(third, now + std::chrono::minutes(2))) << "once only";
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace stats
