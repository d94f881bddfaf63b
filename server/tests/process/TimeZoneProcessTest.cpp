#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "LocalDays.h"
#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "UtcDay.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::ProgramRequest;

using TimeZoneProcessTest = testing::ServeProcessFixture;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The days of the page, the API and the exports are those of --time-zone, or of the request's
// tz=, which a link keeps; a tz= that names no zone is refused with 400 and a message.
TEST_F(TimeZoneProcessTest, TheDaysAreThoseOfTheServersZoneOrOfTheRequestsTz) {
  const std::string token(43, 't');
  {
    std::ofstream file(dir_ + "/token");
    file << token << "\n";
  }
  auto server =
      Start({"--dashboard-token-file", dir_ + "/token", "--time-zone", "America/Los_Angeles"});
  const auto get = [&](const std::string& target) {
    return Exchange(
        "127.0.0.1", port_,
        "GET " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n");
  };
  const std::int64_t before = NowMs();
  const auto stored = Exchange("127.0.0.1", port_, ProgramRequest("Zoned", "Unstable", "XP"));
  const std::int64_t after = NowMs();
  ASSERT_TRUE(stored) << server->Log();
  ASSERT_EQ(stored->body, "OK\r\n");

  const struct {
    const char* query;
    const char* zone;
  } rows[] = {
      {"", "America/Los_Angeles"},
      {"?tz=Asia/Kolkata", "Asia/Kolkata"},
      {"?tz=Asia/Kathmandu&period=7", "Asia/Kathmandu"},
      {"?tz=UTC", "UTC"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    const auto zone = TimeZone::Open(row.zone);
    ASSERT_TRUE(zone);
    const auto api = get(std::string("/api/summary") + row.query);
    ASSERT_TRUE(api) << server->Log();
    ASSERT_EQ(api->status, 200) << api->body;
    EXPECT_NE(api->body.find(std::string("\"days_are\":\"") + row.zone + "\""), std::string::npos)
        << api->body;
    // The report is on the day the store counts its time on (when the request did not cross
    // the start of a day), and that day is in the page's period: in Kolkata from 18:00 UTC on,
    // already the next day.
    const std::int64_t day = CountedDayOfMs(*zone, before);
    if (day == CountedDayOfMs(*zone, after)) {
      EXPECT_NE(api->body.find("{\"day\":\"" + FormatUtcDay(day) + "\",\"count\":1}"),
                std::string::npos)
          << api->body;
    }
    const auto page = get(std::string("/") + row.query);
    ASSERT_TRUE(page) << server->Log();
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(std::string("Days are ") + (zone->IsUtc() ? "" : "in ") + row.zone),
              std::string::npos);
    // The links of the page keep the request's zone.
    if (*row.query != '\0') {
      std::string encoded = row.zone;
      const std::size_t slash = encoded.find('/');
      if (slash != std::string::npos) encoded.replace(slash, 1, "%2F");
      EXPECT_NE(page->body.find("tz=" + encoded), std::string::npos);
    }
    const auto exported = get(std::string("/export.csv") + row.query);
    ASSERT_TRUE(exported) << server->Log();
    EXPECT_EQ(exported->status, 200);
    EXPECT_NE(exported->body.find("Zoned"), std::string::npos) << exported->body;
  }
  // Kathmandu's days begin at 23:15 of its evening before, and the page says so.
  const auto kathmandu = get("/?tz=Asia/Kathmandu");
  ASSERT_TRUE(kathmandu);
  EXPECT_NE(kathmandu->body.find("the last 15 minutes before midnight count with the next day"),
            std::string::npos);

  for (const std::string path : {"/", "/api/summary", "/export.csv", "/export.json"}) {
    SCOPED_TRACE(path);
    const auto refused = get(path + "?tz=Mars%2FOlympus_Mons");
    ASSERT_TRUE(refused) << server->Log();
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("Unknown time zone \"Mars/Olympus_Mons\""), std::string::npos)
        << refused->body;
  }
  EXPECT_EQ(server->CountLines("cannot read"), 0u) << server->Log();
}

}  // namespace
}  // namespace stats
