/*
 * Tests the floor of free disk space below which reports are refused: how its text is parsed, how
 * many bytes it comes to on a given disk, and how a store and a writer behave around it. The store
 * tests put a DiskFloorStore over a real SQLite store and feed it the free space from a FakeDisk,
 * so a test can fill and empty the disk at will. The last test runs a GroupCommitWriter on top,
 * whose own probes must notice the change.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "DiskFloor.h"
#include "DiskFloorStore.h"
#include "GroupCommitWriter.h"
#include "StoreTestSupport.h"

namespace stats::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;
// The middle of a day, so that the few milliseconds the tests add stay within that day.
constexpr std::int64_t Noon = 20000 * MsPerDay + MsPerDay / 2;

TEST(DiskFloorTest, ReadsSizesSharesAndBoth) {
  // A valid floor has a size, a share, both or, for "0", neither. Units are powers of 1024 and may
  // take a fraction: 1.5G is 1536 MiB. Lower-case units, spaces, a second size, a share above 100
  // % and a size too large for 64 bits are refused.
  const struct {
    const char* text;
    bool valid;
    std::optional<std::uint64_t> bytes;
    std::optional<double> percent;
  } rows[] = {
      {"512M", true, 512 * MiB, std::nullopt},
      {"2G", true, 2 * GiB, std::nullopt},
      {"1.5G", true, 3 * GiB / 2, std::nullopt},
      {"64K", true, 64 * 1024, std::nullopt},
      {"1T", true, 1024 * GiB, std::nullopt},
      {"1048576", true, 1048576, std::nullopt},
      {"5%", true, std::nullopt, 5.0},
      {"0.5%", true, std::nullopt, 0.5},
      {"1G,5%", true, GiB, 5.0},
      {"5%,1G", true, GiB, 5.0},
      {"0", true, std::nullopt, std::nullopt},
      {"", false, std::nullopt, std::nullopt},
      {"G", false, std::nullopt, std::nullopt},
      {"5 G", false, std::nullopt, std::nullopt},
      {"5g", false, std::nullopt, std::nullopt},
      {"101%", false, std::nullopt, std::nullopt},
      {"-1G", false, std::nullopt, std::nullopt},
      {"1G,2G", false, std::nullopt, std::nullopt},
      {"1.2.3M", false, std::nullopt, std::nullopt},
      {"99999999999999999999T", false, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<DiskFloor> floor = ParseDiskFloor(row.text);
    // Ends the test on a mismatch; a row refused as expected has no floor to compare and is passed
    // over below.
    ASSERT_EQ(floor.has_value(), row.valid);
    if (!floor) continue;
    EXPECT_EQ(floor->bytes, row.bytes);
    EXPECT_EQ(floor->percent, row.percent);
  }
}

TEST(DiskFloorTest, TheSmallerOfSizeAndShareCounts) {
  const DiskFloor standard = *ParseDiskFloor("1G,5%");
  EXPECT_EQ(FloorBytes(standard, 100 * GiB), GiB);       // 5 % would be 5 GiB
  EXPECT_EQ(FloorBytes(standard, 10 * GiB), 512 * MiB);  // 5 % is less than 1 GiB
  EXPECT_EQ(FloorBytes(*ParseDiskFloor("5%"), 100 * GiB), 5 * GiB);
  EXPECT_EQ(FloorBytes(*ParseDiskFloor("0"), 100 * GiB), 0u);
  // Room equal to the floor is enough; one byte less is refused.
  EXPECT_EQ(FloorRefusal({GiB, 100 * GiB}, standard, "x.db"), std::nullopt);
  // One byte less than 1 GiB is given in MiB, and rounding to one decimal makes it 1024.0.
  EXPECT_EQ(FloorRefusal({GiB - 1, 100 * GiB}, standard, "x.db"),
            "only 1024.0 MiB free on the file system of x.db, below the floor of 1.0 GiB "
            "(--min-free-disk)");
  // A floor of 0 turns the check off, even on a disk with no byte free.
  EXPECT_EQ(FloorRefusal({0, 100 * GiB}, *ParseDiskFloor("0"), "x.db"), std::nullopt);
}

// The disk's room as the test sets it, and how often it was asked.
struct FakeDisk {
  // The writer may ask for the room on its own thread while the test changes it.
  std::mutex mutex;
  DiskSpace space{10 * GiB, 100 * GiB};
  int asked = 0;

  // The probe keeps a pointer to this object, which must therefore outlive the store that asks it.
  DiskFloorStore::SpaceProbe Probe() {
    return [this] {
      std::lock_guard<std::mutex> lock(mutex);
      ++asked;
      return std::optional<DiskSpace>(space);
    };
  }
  void SetFree(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    space.freeBytes = bytes;
  }
  int Asked() {
    std::lock_guard<std::mutex> lock(mutex);
    return asked;
  }
};

class DiskFloorStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = MakeBackend("sqlite");
    database_ = backend_->CreateDatabase("floor");
  }
  // With an interval of 0 a change of the room is seen at the next check; with a long one the
  // first answer is kept.
  std::unique_ptr<DiskFloorStore> Open(std::chrono::milliseconds interval) {
    return std::make_unique<DiskFloorStore>(OpenReportStore(database_, backend_->Options()),
                                            "reports.db", *ParseDiskFloor("1G"), disk_.Probe(),
                                            interval);
  }
  std::string Count() { return *backend_->Query("SELECT count(*) FROM reports").at(0).at(0); }

  std::unique_ptr<TestBackend> backend_;
  std::string database_;
  FakeDisk disk_;
};

TEST_F(DiskFloorStoreTest, BelowTheFloorReportsAreRefusedAndDeletionsGoOn) {
  auto store = Open(0ms);
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon)});
  disk_.SetFree(GiB - 1);
  try {
    store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 1)});
    FAIL() << "stored below the floor";
  } catch (const StoreUnavailable& error) {
    EXPECT_NE(std::string(error.what()).find("below the floor of 1.0 GiB"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(store->Ping());
  EXPECT_EQ(Count(), "1");
  // Still below the floor: the purge must work there, as it is a way to get room back.
  EXPECT_EQ(store->PurgeProduct("A", std::nullopt), 1);
  disk_.SetFree(GiB);
  EXPECT_TRUE(store->Ping());
  store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + 2)});
  // The first report was purged and the second refused, so the one counted is the third.
  EXPECT_EQ(Count(), "1");
}

TEST_F(DiskFloorStoreTest, AsksTheFileSystemAtMostOncePerInterval) {
  // The fifty batches take far less than an hour, so the first answer about the room serves them
  // all.
  auto store = Open(1h);
  for (int i = 0; i < 50; ++i) store->StoreBatch({MakeReport("A", "Unstable", "XP", Noon + i)});
  EXPECT_EQ(disk_.Asked(), 1);
  EXPECT_EQ(Count(), "50");
}

// An idle writer finds the floor by itself: /health turns 503 naming the cause, with one log line
// when it starts and one when it ends, without a report being refused first.
TEST_F(DiskFloorStoreTest, AnIdleWriterTurnsUnhealthyAndBackWithOneLineEach) {
  // Declared before the writer, whose log callback refers to both until it is destroyed.
  std::mutex logMutex;
  std::vector<std::string> lines;
  WriterOptions options;
  options.probeInterval = 20ms;
  options.log = [&](LogPriority, const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    lines.push_back(line);
  };
  GroupCommitWriter writer(Open(0ms), options);
  // Polls for up to 30 seconds instead of sleeping a fixed time, so a slow machine does not fail
  // the test and a fast one does not wait.
  const auto eventually = [](auto condition) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  };
  EXPECT_TRUE(writer.Healthy());
  disk_.SetFree(100 * MiB);
  ASSERT_TRUE(eventually([&] { return !writer.Healthy(); })) << "still healthy below the floor";
  // The writer has been given no report yet, so the cause can only come from its own probe.
  EXPECT_NE(writer.Trouble().find("only 100.0 MiB free"), std::string::npos) << writer.Trouble();
  std::atomic<int> refused{0};
  writer.Submit(MakeReport("A", "Unstable", "XP", Noon), [&](bool stored) {
    if (!stored) ++refused;
  });
  ASSERT_TRUE(eventually([&] { return refused == 1; }));
  std::this_thread::sleep_for(100ms);  // several probes while below
  disk_.SetFree(2 * GiB);
  ASSERT_TRUE(eventually([&] { return writer.Healthy(); })) << "not healthy after room came back";
  EXPECT_EQ(writer.Trouble(), "");
  writer.Stop();
  std::lock_guard<std::mutex> lock(logMutex);
  // Neither the probes repeated while below the floor nor the refused report may add a line.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("below the floor"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("storing reports again"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace stats::testing
