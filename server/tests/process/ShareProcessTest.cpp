#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "ShareLinks.h"
#include "StoredData.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::ProgramRequest;
using testing::QueryColumn;
using testing::QueryNumber;

using testing::RunServerCommand;

class ShareProcessTest : public testing::ServeProcessFixture {
 protected:
  void SetUp() override {
    ServeProcessFixture::SetUp();
    std::ofstream(dir_ + "/token") << token_ << "\n";
    server_ = Start({"--dashboard-token-file", dir_ + "/token"});
    ASSERT_NE(port_, 0);
    const struct {
      const char* product;
      const char* reason;
      const char* os;
      int times;
    } sent[] = {
        {"Velmora", "Unstable", "Windows XP", 3},
        {"Velmora", "Resource hungry", "Windows 10", 2},
        {"Velmora", "Unstable", "Windows 10", 1},
        {"Velmora 2.4", "Unstable", "Windows 10", 1},  // version 2.4 of Velmora
        {"Hidden Rival", "Unstable", "Windows 7", 2},
    };
    for (const auto& row : sent) {
      for (int i = 0; i < row.times; ++i) {
        const auto stored =
            Exchange("127.0.0.1", port_, ProgramRequest(row.product, row.reason, row.os));
        ASSERT_TRUE(stored && stored->body == "OK\r\n") << server_->Log();
      }
    }
  }

  // A new link to Velmora's page: its token (the path's last part) and id.
  std::pair<std::string, std::string> Share(const std::string& days = "1") {
    const std::string publicUrl = "http://127.0.0.1:" + std::to_string(port_) + "/";
    const auto [code, out] =
        RunServerCommand("share --database " + database_ + " --product Velmora --days " + days +
                         " --public-url " + publicUrl);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out.rfind(publicUrl + "s/", 0), 0u) << out;
    std::string token = out.substr(out.rfind('/') + 1);
    while (!token.empty() && token.back() == '\n') token.pop_back();
    EXPECT_EQ(token.size(), 43u) << out;
    const auto ids = QueryColumn(database_, "SELECT id FROM share_links ORDER BY created_at DESC");
    return {token, ids.empty() ? "" : ids.front()};
  }

  std::optional<testing::RawResponse> Get(const std::string& target, const std::string& extra) {
    return Exchange("127.0.0.1", port_,
                    "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n");
  }
  std::optional<testing::RawResponse> WithCookie(const std::string& target,
                                                 const std::string& token) {
    return Get(target, "Cookie: uninstall_stats_share=" + token + "\r\n");
  }
  std::optional<testing::RawResponse> WithToken(const std::string& target) {
    return Get(target, "Authorization: Bearer " + token_ + "\r\n");
  }

  const std::string token_ = std::string(43, 'k');
  std::unique_ptr<testing::ServerProcess> server_;
};

// The link sets its cookie and goes to its product's page; the cookie opens that page and its
// counts, and nothing else; the database holds the token's hash, never the token.
TEST_F(ShareProcessTest, TheLinkOpensItsProductsPageAndNothingElse) {
  const auto [token, id] = Share();
  EXPECT_EQ(QueryNumber(database_, "SELECT COUNT(*) FROM share_links WHERE token_hash = '" +
                                       ShareTokenHash(token) + "' AND product = 'Velmora'"),
            1);
  EXPECT_EQ(QueryNumber(database_, "SELECT COUNT(*) FROM share_links WHERE token_hash LIKE '%" +
                                       token + "%' OR id LIKE '%" + token + "%'"),
            0);

  const auto opened = Get("/s/" + token, "");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 303) << opened->raw;
  EXPECT_TRUE(opened->HasHeaderLine("Location: /?product=Velmora")) << opened->head;
  EXPECT_TRUE(opened->HasHeaderLine("Referrer-Policy: no-referrer")) << opened->head;
  EXPECT_NE(opened->head.find("Set-Cookie: uninstall_stats_share=" + token + ";"),
            std::string::npos)
      << opened->head;
  EXPECT_NE(opened->head.find("HttpOnly"), std::string::npos) << opened->head;

  const struct {
    const char* target;
    int status;
  } rows[] = {
      {"/?product=Velmora", 200},
      {"/?product=Velmora&period=7&reason=0", 200},
      {"/", 303},  // on to its product
      {"/?product=Hidden+Rival", 403},
      {"/?product=Velmora&product=Hidden+Rival", 403},
      {"/export/counts.csv?product=Velmora", 200},
      {"/export/counts.json?product=Velmora&group=reason", 200},
      {"/export/counts.csv", 403},  // every product's counts
      {"/export/counts.json?product=Hidden+Rival", 403},
      {"/export.csv?product=Velmora", 401},  // the raw reports
      {"/export.json?product=Velmora", 401},
      {"/api/summary?product=Velmora", 401},
      {"/metrics", 401},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    const auto response = WithCookie(row.target, token);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, row.status) << response->body;
    if (row.status != 200) continue;
    EXPECT_EQ(response->body.find("Hidden"), std::string::npos);
    EXPECT_EQ(response->body.find("/export.csv"), std::string::npos);
    EXPECT_EQ(response->body.find("/api/summary"), std::string::npos);
    EXPECT_TRUE(response->HasHeaderLine("Referrer-Policy: no-referrer")) << response->head;
  }
  const auto page = WithCookie("/?product=Velmora", token);
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<strong id=\"total\">7</strong>"), std::string::npos);
  EXPECT_EQ(page->body.find("/logout"), std::string::npos);

  // Revoked: the cookie a browser holds already stops at once, and the link too.
  const auto [listCode, listed] = RunServerCommand("share --database " + database_ + " --list");
  EXPECT_EQ(listCode, 0);
  EXPECT_NE(listed.find(id + " "), std::string::npos) << listed;
  EXPECT_NE(listed.find("live"), std::string::npos) << listed;
  EXPECT_EQ(RunServerCommand("share --database " + database_ + " --revoke " + id).first, 0);
  EXPECT_EQ(RunServerCommand("share --database " + database_ + " --revoke " + id).first, 1);
  // A cookie of a closed link is as none (401, the sign-in form for a browser), and cleared.
  const auto closed = WithCookie("/?product=Velmora", token);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->status, 401);
  EXPECT_NE(closed->head.find("Set-Cookie: uninstall_stats_share=; Max-Age=0"), std::string::npos)
      << closed->head;
  EXPECT_EQ(Get("/s/" + token, "")->status, 403);
  EXPECT_NE(RunServerCommand("share --database " + database_ + " --list").second.find("revoked"),
            std::string::npos);
  // The maker's own token still sees everything.
  EXPECT_EQ(WithToken("/api/summary")->status, 200);
  // A product the database does not hold gets no link.
  EXPECT_EQ(RunServerCommand("share --database " + database_ + " --product Nowhere").first, 105);
  EXPECT_EQ(
      RunServerCommand("share --database " + database_ + " --product Velmora --days 0 2>/dev/null")
          .first,
      105);
}

// A link past its end opens nothing, a cookie set before neither; wrong links are throttled
// per client key before the database is asked.
TEST_F(ShareProcessTest, AnExpiredLinkOpensNothingAndGuessesAreThrottled) {
  const auto [token, id] = Share("30");
  EXPECT_EQ(WithCookie("/?product=Velmora", token)->status, 200);
  // Its end moved to a moment ago, as when its 30 days are over.
  testing::Execute(database_,
                   "UPDATE share_links SET expires_at = created_at WHERE id = '" + id + "'");
  EXPECT_EQ(WithCookie("/?product=Velmora", token)->status, 401);
  EXPECT_EQ(WithCookie("/export/counts.csv?product=Velmora", token)->status, 401);
  EXPECT_EQ(Get("/s/" + token, "")->status, 403);

  int refused = 0, throttled = 0;
  for (int i = 0; i < 8; ++i) {
    const auto response = Get("/s/guess" + std::to_string(i), "");
    ASSERT_TRUE(response);
    (response->status == 429 ? throttled : refused) += 1;
  }
  // Three tries above were wrong already: the allowance of 5 a minute is spent after two more.
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(throttled, 6);
  EXPECT_EQ(Get("/s/not/a/token", "")->status, 404);
}

// The aggregated export's rows add up to the page's numbers: the day chart, the reasons and the
// Windows versions of /api/summary, in UTC and in a zone of its own.
TEST_F(ShareProcessTest, TheCountsExportAddsUpToThePagesNumbers) {
  for (const std::string zone : {"", "&tz=Asia/Kolkata"}) {
    SCOPED_TRACE(zone);
    const std::string filter = "product=Velmora&period=7" + zone;
    const auto summary = WithToken("/api/summary?" + filter);
    ASSERT_TRUE(summary && summary->status == 200);
    const auto page = nlohmann::json::parse(summary->body);
    const auto counts = [&](const std::string& group) {
      const auto response = WithToken("/export/counts.json?" + filter + "&group=" + group);
      EXPECT_TRUE(response && response->status == 200);
      return nlohmann::json::parse(response ? response->body : "{}");
    };
    std::map<std::string, long long> days, pageDays;
    const auto byDay = counts(""), byReason = counts("reason"), bySystem = counts("os");
    for (const auto& row : byDay["rows"]) days[row["day"]] += row["count"].get<long long>();
    for (const auto& row : page["days"]) {
      if (row["count"].get<long long>() > 0) pageDays[row["day"]] = row["count"].get<long long>();
    }
    EXPECT_EQ(days, pageDays);
    std::map<std::string, long long> reasons, pageReasons;
    for (const auto& row : byReason["rows"])
      reasons[row["reason"]] += row["count"].get<long long>();
    for (const auto& row : page["reasons"]) {
      if (row["count"].get<long long>() > 0) pageReasons[row["reason"]] = row["count"];
    }
    EXPECT_EQ(reasons, pageReasons);
    std::map<std::string, long long> systems, pageSystems;
    for (const auto& row : bySystem["rows"]) systems[row["os"]] += row["count"].get<long long>();
    for (const auto& row : page["systems"]) pageSystems[row["os"]] = row["count"];
    EXPECT_EQ(systems, pageSystems);
    EXPECT_EQ(reasons.size(), 2u);
    EXPECT_EQ(systems.size(), 2u);
  }
  // The versions: each one's reports, and a version chosen as the page's filter.
  const auto versions = WithToken("/export/counts.json?product=Velmora&period=7&group=version");
  ASSERT_TRUE(versions && versions->status == 200);
  std::map<std::string, long long> byVersion;
  const auto versionRows = nlohmann::json::parse(versions->body);
  for (const auto& row : versionRows["rows"])
    byVersion[row["version"]] += row["count"].get<long long>();
  EXPECT_EQ(byVersion, (std::map<std::string, long long>{{"", 6}, {"2.4", 1}}));
  const auto one = WithToken("/export/counts.csv?product=Velmora&version=2.4&group=version,os");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->body.substr(one->body.find("\r\n") + 2 + 11), "2.4,Windows 10,1\r\n");
  const auto csv = WithToken("/export/counts.csv?product=Velmora&by=week&group=reason,os");
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->status, 200);
  EXPECT_EQ(csv->body.substr(0, csv->body.find("\r\n")), "week,reason,os,count");
  EXPECT_EQ(WithToken("/export/counts.csv?by=month")->status, 400);
  EXPECT_EQ(WithToken("/export/counts.csv?group=typed")->status, 400);
  EXPECT_EQ(Get("/export/counts.csv", "")->status, 401);
}

}  // namespace
}  // namespace stats
