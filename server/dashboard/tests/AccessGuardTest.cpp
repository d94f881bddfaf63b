#include <gtest/gtest.h>

#include <map>

#include "AccessGuard.h"

namespace stats {
namespace {

HttpRequest Request(std::map<std::string, std::string> headers, bool loopback = true,
                    std::string address = "192.0.2.1") {
  HttpRequest request;
  request.method = "GET";
  request.path = "/api/summary";
  request.target = "/api/summary";
  request.clientKey = std::move(address);
  request.loopbackListener = loopback;
  request.header = [headers](std::string_view name) -> std::optional<std::string> {
    const auto found = headers.find(std::string(name));
    if (found == headers.end()) return std::nullopt;
    return found->second;
  };
  return request;
}

std::optional<std::string> Header(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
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
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    EXPECT_EQ(ConstantTimeEquals(row.a, row.b), row.equal);
  }
}

TEST(CookieValueTest, FindsOneCookieAmongOthers) {
  EXPECT_EQ(CookieValue("a=1; uninstall_stats_session=abc ; b=2", "uninstall_stats_session"),
            "abc");
  EXPECT_EQ(CookieValue("xuninstall_stats_session=abc", "uninstall_stats_session"), std::nullopt);
  EXPECT_EQ(CookieValue("", "a"), std::nullopt);
}

TEST(DashboardAccessTest, EachRequestGetsItsAnswer) {
  const struct {
    const char* name;
    std::string token;
    std::map<std::string, std::string> headers;
    bool loopback;
    int status;  // 0: let through
  } rows[] = {
      {"no token, loopback", "", {}, true, 0},
      {"no token, public listener", "", {}, false, 403},
      {"no token, public, even with a bearer", "", {{"Authorization", "Bearer x"}}, false, 403},
      {"token, nothing sent", "s3cret", {}, false, 401},
      {"token, nothing sent on loopback", "s3cret", {}, true, 401},
      {"right bearer", "s3cret", {{"Authorization", "Bearer s3cret"}}, false, 0},
      {"wrong bearer", "s3cret", {{"Authorization", "Bearer s3cre"}}, false, 401},
      {"other scheme", "s3cret", {{"Authorization", "Basic s3cret"}}, false, 401},
      {"unknown session", "s3cret", {{"Cookie", "uninstall_stats_session=feed"}}, false, 401},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DashboardAccess access(row.token);
    const auto refused = access.Check(Request(row.headers, row.loopback));
    EXPECT_EQ(refused ? refused->status : 0, row.status);
    if (refused) {
      EXPECT_EQ(refused->body.find("reports"), std::string::npos) << "no data in a refusal";
    }
  }
}

TEST(DashboardAccessTest, ABrowserGetsTheLoginFormWithItsRefusal) {
  DashboardAccess access("s3cret");
  HttpRequest request = Request({{"Accept", "text/html,application/xhtml+xml"}});
  request.path = "/";
  const auto refused = access.Check(request);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_NE(refused->body.find("<form method=\"post\" action=\"/login\">"), std::string::npos);
  EXPECT_EQ(Header(*refused, "WWW-Authenticate"), "Bearer realm=\"uninstall-stats\"");
}

TEST(DashboardAccessTest, RepeatedWrongTokensAreRefusedForAWhilePerAddress) {
  DashboardAccess access("s3cret");
  for (int i = 0; i < 5; ++i) {
    const auto refused =
        access.Check(Request({{"Authorization", "Bearer guess"}}, false, "192.0.2.7"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
  }
  // Now even the right token waits: the address is not let in to go on guessing.
  const auto slowed =
      access.Check(Request({{"Authorization", "Bearer s3cret"}}, false, "192.0.2.7"));
  ASSERT_TRUE(slowed);
  EXPECT_EQ(slowed->status, 429);
  EXPECT_TRUE(Header(*slowed, "Retry-After"));
  EXPECT_FALSE(access.Check(Request({{"Authorization", "Bearer s3cret"}}, false, "192.0.2.8")));
}

TEST(FailureThrottleTest, TheMinuteEndsAndMemoryStaysBounded) {
  FailureThrottle throttle(2, 3);
  const auto start = FailureThrottle::Clock::now();
  throttle.Failed("a", start);
  throttle.Failed("a", start);
  EXPECT_GT(throttle.RetryAfter("a", start), 0);
  EXPECT_EQ(throttle.RetryAfter("a", start + std::chrono::seconds(61)), 0);
  // A fourth address in a full table pushes out the oldest, never grows it.
  throttle.Failed("b", start);
  throttle.Failed("b", start);
  throttle.Failed("c", start + std::chrono::seconds(1));
  throttle.Failed("d", start + std::chrono::seconds(2));
  throttle.Failed("e", start + std::chrono::seconds(3));
  EXPECT_EQ(throttle.RetryAfter("b", start + std::chrono::seconds(3)), 0);
}

TEST(DashboardAccessTest, LoginSetsAStrictHttpOnlyCookieThatLetsTheBrowserIn) {
  const struct {
    bool secure;
    const char* flags;
  } rows[] = {{false, "; Path=/; HttpOnly; SameSite=Strict"},
              {true, "; Path=/; HttpOnly; SameSite=Strict; Secure"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    DashboardAccess access("s3 cret");
    HttpRequest login = Request({});
    login.method = "POST";
    login.path = "/login";
    login.secure = row.secure;
    login.body = "token=s3+cret";
    const HttpResponse response = access.Login(login);
    EXPECT_EQ(response.status, 303);
    EXPECT_EQ(Header(response, "Location"), "/");
    const auto cookie = Header(response, "Set-Cookie");
    ASSERT_TRUE(cookie);
    const std::string prefix = "uninstall_stats_session=";
    ASSERT_EQ(cookie->rfind(prefix, 0), 0u);
    const std::string id = cookie->substr(prefix.size(), cookie->find(';') - prefix.size());
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(cookie->substr(prefix.size() + id.size()), row.flags);
    EXPECT_FALSE(access.Check(Request({{"Cookie", "a=b; " + prefix + id}}, false)));
  }
}

TEST(DashboardAccessTest, AWrongLoginShowsTheFormAgainWithoutACookie) {
  DashboardAccess access("s3cret");
  HttpRequest login = Request({});
  login.method = "POST";
  login.body = "token=nope";
  const HttpResponse response = access.Login(login);
  EXPECT_EQ(response.status, 401);
  EXPECT_FALSE(Header(response, "Set-Cookie"));
  EXPECT_NE(response.body.find("not right"), std::string::npos);
}

}  // namespace
}  // namespace stats
