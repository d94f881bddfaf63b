#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "OperatorRoutes.h"
#include "ProductAllowList.h"
#include "RateLimiter.h"

namespace stats {
namespace {

TEST(RateLimiter, CountsEachClientPerMinuteAndIpv6ByItsNetwork) {
  RateLimiter limiter(2, 3);
  struct Row {
    const char* address;
    std::int64_t minute;
    bool allowed;
  };
  const Row rows[] = {
      {"192.0.2.1", 1, true},
      {"192.0.2.1", 1, true},
      {"192.0.2.1", 1, false},
      {"192.0.2.2", 1, true},
      {"2001:db8:1:2::1", 1, true},
      {"2001:db8:1:2::ffff", 1, true},
      {"2001:db8:1:2:aaaa::", 1, false},  // the same /64
      {"198.51.100.7", 1, true},          // the table is full: let through uncounted
      {"198.51.100.7", 1, true},
      {"198.51.100.7", 1, true},
      {"192.0.2.1", 1, false},  // still limited: it is in the table
      {"192.0.2.1", 2, true},   // a new minute
      {"::ffff:192.0.2.1", 2, true},
      {"192.0.2.1", 2, false},  // the v4-mapped form is the same client
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.address) + " in minute " + std::to_string(row.minute));
    EXPECT_EQ(limiter.Allow(row.address, row.minute), row.allowed);
  }
}

TEST(ProductAllowList, OneCodePerLineWithCommentsAndBlankLinesSkipped) {
  const ProductAllowList list =
      ProductAllowList::FromText("# products\r\nMy Product\r\n\r\nOther_One\n  spaced \n");
  EXPECT_EQ(list.Size(), 3u);
  EXPECT_TRUE(list.Allows("My Product"));
  EXPECT_TRUE(list.Allows("Other_One"));
  EXPECT_TRUE(list.Allows("  spaced "));
  EXPECT_FALSE(list.Allows("# products"));
  EXPECT_FALSE(list.Allows("my product"));
  EXPECT_THROW(ProductAllowList::Load("/nonexistent/products.txt"), std::runtime_error);
}

// The count of exceptions caught at the front end's barriers reaches /metrics' text.
TEST(Metrics, ShowHowManyExceptionsTheBarriersCaught) {
  MetricsSnapshot snapshot;
  snapshot.handlerExceptions = 3;
  EXPECT_NE(RenderMetrics(snapshot).find("\nuninstall_stats_handler_exceptions_total 3\n"),
            std::string::npos)
      << RenderMetrics(snapshot);
}

// The store's own figures reach /metrics: the connection attempts always, the free room and the
// floor only once the file system has been asked (SQLite with a floor).
TEST(Metrics, ShowTheStoresConnectionAttemptsAndTheDiskFloorWhenKnown) {
  struct Row {
    const char* name;
    StoreMetrics store;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  StoreMetrics withFloor;
  withFloor.diskFreeBytes = 5000;
  withFloor.diskFloorBytes = 4096;
  StoreMetrics attempts;
  attempts.connectAttempts = 9;
  const Row rows[] = {
      {"PostgreSQL after an outage",
       attempts,
       {"\nuninstall_stats_store_connect_attempts_total 9\n"},
       {"uninstall_stats_disk_free_bytes", "uninstall_stats_disk_floor_bytes"}},
      {"SQLite with a floor",
       withFloor,
       {"\nuninstall_stats_store_connect_attempts_total 0\n",
        "\nuninstall_stats_disk_free_bytes 5000\n", "\nuninstall_stats_disk_floor_bytes 4096\n"},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MetricsSnapshot snapshot;
    snapshot.writer.store = row.store;
    const std::string text = RenderMetrics(snapshot);
    for (const std::string& line : row.shown) EXPECT_NE(text.find(line), std::string::npos) << text;
    for (const std::string& name : row.absent)
      EXPECT_EQ(text.find(name), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace stats
