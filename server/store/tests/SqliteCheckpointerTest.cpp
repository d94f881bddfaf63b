// The log's checkpoints on a thread of their own: under steady commits, which never leave a
// moment for a checkpoint on another thread to catch up, the log still stays near the mark, and
// every committed row is in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "SqliteCheckpointer.h"
#include "SqliteDatabase.h"
#include "StoreTestSupport.h"

namespace stats::testing {
namespace {

TEST(SqliteCheckpointerTest, SteadyCommitsKeepTheLogNearTheMarkWithCheckpointsOffTheWriter) {
  auto backend = MakeBackend("sqlite");
  const std::string database = backend->CreateDatabase("checkpointer");
  const std::string path = database.substr(std::string("sqlite:").size());
  const SqliteOpenOptions options;
  SqliteDatabase writer(path, options);
  writer.Exec("CREATE TABLE rows (payload BLOB)");
  constexpr int mark = 200;  // pages: 800 KB
  std::uintmax_t largestLog = 0;
  std::uint64_t checkpoints = 0;
  {
    SqliteCheckpointer checkpointer(path, options, mark);
    checkpointer.Watch(writer.Handle());
    SqliteStatement insert(writer, "INSERT INTO rows VALUES (randomblob(20000))");
    // 600 commits of 5 pages each, one after the other: 15 times the mark.
    for (int i = 0; i < 600; ++i) {
      writer.Exec("BEGIN IMMEDIATE");
      insert.Run();
      writer.Exec("COMMIT");
      largestLog = std::max(largestLog, std::filesystem::file_size(path + "-wal"));
    }
    checkpoints = checkpointer.Checkpoints();
  }
  EXPECT_GT(checkpoints, 0u) << "the checkpointer never ran";
  // SQLite's own checkpoint in the commit keeps the log at the mark plus one commit; here the
  // commits that come while the other thread copies are added, a fifth of the mark at most.
  // Left to the other thread alone, the log grew with every commit to all 12 MB.
  EXPECT_LT(largestLog, static_cast<std::uintmax_t>(2 * mark * 4120))
      << "the log grew to " << largestLog << " bytes";
  SqliteStatement count(writer, "SELECT count(*) FROM rows");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt(0), 600);
}

}  // namespace
}  // namespace stats::testing
