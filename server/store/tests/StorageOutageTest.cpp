// The whole server on a SQLite file whose file system runs out of space or turns read-only under
// it. Each test makes a mount namespace of its own (so nothing it mounts is seen outside, and
// the mounts go away with the test's processes), mounts a small tmpfs there and runs the real
// uninstall-stats process on it. Without the right to do so (not root, or a kernel that refuses)
// the test is skipped and says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServerProcess.h"
#include "StoredData.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::QueryColumn;
using testing::QueryNumber;
using testing::ReportLoad;
using testing::ServerProcess;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Puts this process into a mount namespace of its own whose mounts propagate nowhere. Empty when
// done, else why it could not be (which skips the test).
std::string EnterPrivateMountNamespace() {
  if (::geteuid() != 0) return "not root: mounting a file system of the test's own needs it";
  if (::unshare(CLONE_NEWNS) != 0) return SystemError("unshare(CLONE_NEWNS) refused");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return SystemError("making the mounts of the new namespace private failed");
  }
  return "";
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

int HealthStatus(std::uint16_t port) {
  auto reply = Exchange("127.0.0.1", port, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  return reply ? reply->status : 0;
}

class StorageOutageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string refused = EnterPrivateMountNamespace();
    if (!refused.empty()) GTEST_SKIP() << refused;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "storage-outage-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Large enough for the reports of the test and SQLite's write-ahead log, small enough to
    // fill at once.
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=8m") != 0) {
      const std::string why = SystemError("mounting a tmpfs refused");
      std::filesystem::remove(dir_);
      dir_.clear();
      GTEST_SKIP() << why;
    }
    mounted_ = true;
    database_ = "sqlite:" + dir_ + "/reports.db";
  }

  void TearDown() override {
    server_.reset();
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) std::filesystem::remove(dir_);
  }

  void StartServer() {
    server_ = std::make_unique<ServerProcess>(std::vector<std::string>{
        "serve", "--listen", "127.0.0.1:0", "--database", database_, "--threads", "4"});
    const auto port = server_->WaitForPort();
    ASSERT_TRUE(port) << "the server did not start:\n" << server_->Log();
    port_ = *port;
  }

  // Writes zeros into a file until the file system has no space left; true when it ran out.
  bool FillDisk() {
    const std::string path = dir_ + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    static const char zeros[64 * 1024] = {};
    bool full = false;
    // The tmpfs holds 8 MiB: the loop ends long before this bound.
    for (int i = 0; i < 1024 && !full; ++i) {
      const ssize_t written = ::write(fd, zeros, sizeof zeros);
      full = written < 0 && errno == ENOSPC;
      if (written < 0 && !full) break;
    }
    ::close(fd);
    return full;
  }

  void FreeDisk() { std::filesystem::remove(dir_ + "/filler"); }

  bool Remount(unsigned long flags) {
    return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
  }

  // The checks of an outage, whatever caused it: the reports sent meanwhile are refused with
  // 503 and no OK and none of them is stored, /health says 503, one line is logged for the
  // outage and one for its end, and once `end` has run the same server stores reports again.
  void ExpectOutageRefusedThenRecovered(const std::function<bool()>& begin,
                                        const std::function<void()>& end) {
    ReportLoad before(port_, "before", 4, 25);
    before.Join();
    ASSERT_EQ(before.ConfirmedCount(), 100u) << server_->Log();

    ASSERT_TRUE(begin()) << "the outage could not be started";
    ReportLoad during(port_, "during", 4, 25);
    during.Join();
    EXPECT_EQ(during.ConfirmedCount(), 0u) << server_->Log();
    EXPECT_EQ(during.MalformedConfirmations(), 0u);
    EXPECT_EQ(during.Statuses()[503], 100u) << server_->Log();
    EXPECT_EQ(HealthStatus(port_), 503);
    // Nobody sends reports now; the store must still be known to be failing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(HealthStatus(port_), 503) << "the store looked healthy while it could not write";

    end();
    EXPECT_TRUE(WaitUntil([&] { return HealthStatus(port_) == 200; }, std::chrono::seconds(30)))
        << "the server did not recover:\n"
        << server_->Log();
    ReportLoad after(port_, "after", 4, 25);
    after.Join();
    EXPECT_EQ(after.ConfirmedCount(), 100u) << server_->Log();

    EXPECT_EQ(server_->CountLines("cannot store reports"), 1u) << server_->Log();
    EXPECT_EQ(server_->CountLines("storing reports again"), 1u) << server_->Log();

    EXPECT_EQ(QueryNumber(database_, "SELECT count(*) FROM reports WHERE product LIKE 'during-%'"),
              0);
    EXPECT_TRUE(
        QueryColumn(database_, "SELECT product FROM reports GROUP BY product HAVING count(*) > 1")
            .empty())
        << "a report was stored twice";
    std::set<std::string> confirmed = before.Confirmed();
    const auto afterSet = after.Confirmed();
    confirmed.insert(afterSet.begin(), afterSet.end());
    const auto stored = QueryColumn(database_, "SELECT product FROM reports");
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), confirmed);
    EXPECT_EQ(stored.size(), confirmed.size());
    // No half-written batch: the counts kept in the same transactions agree with the reports.
    EXPECT_EQ(QueryNumber(database_, "SELECT sum(count) FROM daily_counts"),
              static_cast<long long>(stored.size()));
    EXPECT_EQ(QueryNumber(database_, "SELECT sum(count) FROM typed_texts"),
              static_cast<long long>(stored.size()));
    EXPECT_EQ(QueryColumn(database_, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});

    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Log();
  }

  std::string dir_;
  bool mounted_ = false;
  std::string database_;
  std::unique_ptr<ServerProcess> server_;
  std::uint16_t port_ = 0;
};

TEST_F(StorageOutageTest, FullDiskRefusesReportsLogsOnceAndRecoversWhenSpaceIsBack) {
  StartServer();
  ExpectOutageRefusedThenRecovered([&] { return FillDisk(); }, [&] { FreeDisk(); });
}

}  // namespace
}  // namespace stats
