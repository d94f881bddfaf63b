#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PgConnection.h"
#include "ReportStore.h"
#include "StoreTestSupport.h"

namespace stats::testing {
namespace {

constexpr std::int64_t Noon = 20000 * MsPerDay + MsPerDay / 2;

// A cluster of the test's own (the shared one must not stop under the other tests), started and
// stopped with server/scripts/pg-cluster, as an operator restarts the database.
class OwnCluster {
 public:
  OwnCluster(std::string script, int port) : script_(std::move(script)), port_(port) {}
  ~OwnCluster() { Run("stop " + folder_.Path().string()); }

  bool Start() { return Run("start " + folder_.Path().string() + " " + std::to_string(port_)); }
  bool Stop() { return Run("stop " + folder_.Path().string()); }
  std::string Uri() const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/uninstall_stats";
  }

 private:
  bool Run(const std::string& arguments) {
    return std::system((script_ + " " + arguments + " >/dev/null").c_str()) == 0;
  }

  TemporaryFolder folder_;
  std::string script_;
  int port_;
};

TEST(PostgresRestart, TheStoreConnectsAgainByItselfAfterTheDatabaseRestarts) {
  const char* shared = std::getenv("STATS_TEST_POSTGRESQL");
  if (!shared) GTEST_SKIP() << "STATS_TEST_POSTGRESQL is not set (ctest sets it)";
  // Next to the shared cluster's port, which comes from the build tree, so trees do not collide.
  const std::string sharedUri = shared;
  const std::size_t colon = sharedUri.rfind(':');
  const int port = std::stoi(sharedUri.substr(colon + 1)) + 5000;

  OwnCluster cluster(STATS_PG_CLUSTER_SCRIPT, port);
  ASSERT_TRUE(cluster.Start());
  auto store = OpenReportStore(cluster.Uri());
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});

  ASSERT_TRUE(cluster.Stop());
  EXPECT_THROW(store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 1)}), StoreUnavailable);
  EXPECT_FALSE(store->Ping());
  EXPECT_THROW(store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 2)}), StoreUnavailable);

  ASSERT_TRUE(cluster.Start());
  EXPECT_TRUE(store->Ping());
  store->StoreBatch({MakeReport("A", "Other: back", "XP", Noon + 3)});
  PgConnection check(cluster.Uri());
  EXPECT_EQ(check.Exec("SELECT count(*) FROM reports").Value(0, 0), "2");
  EXPECT_EQ(check.Exec("SELECT sum(count) FROM daily_counts").Value(0, 0), "2");
}

}  // namespace
}  // namespace stats::testing
