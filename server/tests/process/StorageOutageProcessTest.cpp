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
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "ReportLoad.h"
#include "ServeProcessFixture.h"
#include "ServerProcess.h"
#include "StoredData.h"
#include "StoredReportChecks.h"
#include "Waiting.h"

namespace stats {
namespace {

using testing::Exchange;
using testing::HealthStatus;
using testing::QueryColumn;
using testing::QueryNumber;
using testing::ReportLoad;
using testing::ServerProcess;
using testing::WaitUntil;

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

class StorageOutageProcessTest : public ::testing::Test {
 protected:
  // A 16 MiB tmpfs on a new directory, where the database goes: room for the test's reports
  // and SQLite's log (up to a fifth past its 1,000-page mark, about 5 MB), and quickly filled.
  void SetUp() override {
    const std::string refused = EnterPrivateMountNamespace();
    if (!refused.empty()) GTEST_SKIP() << refused;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "storage-outage-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=16m") != 0) {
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
    if (!ext4_.empty()) ::umount2(ext4_.c_str(), MNT_DETACH);
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) std::filesystem::remove(dir_);
  }

  // The full-disk and read-only cases run without the free-space floor, which would otherwise
  // stop the reports before the disk is full.
  void StartServer(const std::string& minFreeDisk = "0") {
    server_ =
        testing::StartServe(database_, {"--threads", "4", "--min-free-disk", minFreeDisk}, port_);
    ASSERT_NE(port_, 0);
  }

  // Writes zeros into a file until the file system has no space left; true when it ran out.
  bool FillDisk() {
    const std::string path = dir_ + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    static const char zeros[64 * 1024] = {};
    bool full = false;
    // The tmpfs holds 16 MiB: the loop ends long before this bound.
    for (int i = 0; i < 1024 && !full; ++i) {
      const ssize_t written = ::write(fd, zeros, sizeof zeros);
      full = written < 0 && errno == ENOSPC;
      if (written < 0 && !full) break;
    }
    ::close(fd);
    return full;
  }

  void FreeDisk() { std::filesystem::remove(dir_ + "/filler"); }

  // Writes zeros into a file until the file system has less than `bytes` free (and still some
  // room); true when it got there.
  bool FillDiskUntilFree(std::uint64_t bytes) {
    const std::string path = dir_ + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    static const char zeros[16 * 1024] = {};
    bool there = false;
    // The tmpfs holds 16 MiB: the loop ends long before this bound.
    for (int i = 0; i < 4096 && !there; ++i) {
      if (::write(fd, zeros, sizeof zeros) != static_cast<ssize_t>(sizeof zeros)) break;
      struct statvfs info {};
      there = ::statvfs(dir_.c_str(), &info) == 0 &&
              static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize < bytes;
    }
    ::close(fd);
    return there;
  }

  // An ext4 file system in an image file on the tmpfs, mounted through a loop device so that
  // an error turns it read-only (as the kernel does when a disk fails); the database goes there.
  // Empty when done, else why not (which skips the test).
  std::string MountExt4() {
    const std::string image = dir_ + "/ext4.img";
    ext4_ = dir_ + "/ext4";
    std::filesystem::create_directory(ext4_);
    if (std::system(("truncate -s 12m " + image + " && mkfs.ext4 -q -F " + image).c_str()) != 0) {
      ext4_.clear();
      return "mkfs.ext4 could not make a file system (e2fsprogs missing?)";
    }
    if (std::system(("mount -o loop,errors=remount-ro " + image + " " + ext4_).c_str()) != 0) {
      ext4_.clear();
      return "mounting an image through a loop device refused (no loop devices here?)";
    }
    database_ = "sqlite:" + ext4_ + "/reports.db";
    return "";
  }

  // Reports an error of the ext4 file system to the kernel, which remounts it read-only at once,
  // under every file open for writing on it. The kernel names the file system by its block
  // device (loop0, ...) in /sys/fs/ext4.
  bool TurnExt4ReadOnly() {
    struct stat info {};
    if (::stat(ext4_.c_str(), &info) != 0) return false;
    const std::string device = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                               std::to_string(minor(info.st_dev));
    std::error_code error;
    const auto name = std::filesystem::read_symlink(device, error).filename().string();
    if (error) return false;
    ext4Sysfs_ = "/sys/fs/ext4/" + name;
    std::ofstream trigger(ext4Sysfs_ + "/trigger_fs_error");
    trigger << "storage outage test\n";
    trigger.close();
    if (!trigger.good()) {
      std::cerr << "cannot write " << name << "'s trigger_fs_error\n";
      return false;
    }
    // The kernel may finish the remount on a worker of its own, a moment after the write. The
    // file system's own flag is what counts (the mount may still say rw), so a write shows it.
    return WaitUntil([&] { return !CanWrite(ext4_ + "/probe"); }, std::chrono::seconds(10));
  }

  static bool CanWrite(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, "x", 1) == 1 && ::fsync(fd) == 0;
    ::close(fd);
    return written;
  }

  // Reports that the server confirms before the outage.
  std::set<std::string> SendBefore() {
    ReportLoad before(port_, "before", 4, 10);
    before.Join();
    EXPECT_EQ(before.ConfirmedCount(), 40u) << server_->Log();
    // SQLite's log must not have been checkpointed and begun again from its start: its next
    // commits would then go into space it already holds, and a full disk would not stop them.
    // A checkpoint comes at 1000 pages of log (of 4096 bytes); 40 reports write a few hundred
    // even when each is a batch of its own.
    const auto wal =
        std::filesystem::file_size(database_.substr(std::string("sqlite:").size()) + "-wal");
    EXPECT_LT(wal, 1000u * 4096u) << "the log was checkpointed before the outage";
    return before.Confirmed();
  }

  // While the store cannot write: every report gets 503 without OK, and /health says 503, also
  // after a while without reports (when only the writer's probe asks the store).
  void ExpectEveryReportRefused() {
    ReportLoad during(port_, "during", 4, 25);
    during.Join();
    EXPECT_EQ(during.ConfirmedCount(), 0u) << server_->Log();
    EXPECT_EQ(during.MalformedConfirmations(), 0u);
    EXPECT_EQ(during.Statuses()[503], 100u) << server_->Log();
    EXPECT_EQ(HealthStatus(port_), 503);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(HealthStatus(port_), 503) << "the store looked healthy while it could not write";
    EXPECT_EQ(server_->CountLines("cannot store reports"), 1u) << server_->Log();
  }

  // The database holds exactly the confirmed reports, each once, with the counts and texts of
  // their transactions (no half-written batch), and SQLite finds the file sound.
  void ExpectStoredExactly(const std::set<std::string>& confirmed) {
    const auto stored = QueryColumn(database_, "SELECT product FROM reports");
    EXPECT_EQ(stored.size(), confirmed.size()) << "a report stored twice or one missing";
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), confirmed);
    EXPECT_EQ(QueryNumber(database_, "SELECT sum(count) FROM daily_counts"),
              static_cast<long long>(confirmed.size()));
    EXPECT_EQ(QueryNumber(database_, "SELECT sum(count) FROM typed_texts"),
              static_cast<long long>(confirmed.size()));
    EXPECT_EQ(QueryColumn(database_, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  }

  // Once the store can write again: /health comes back by itself, every report is confirmed,
  // the outage has had one line at its start and one at its end, and after a clean stop the
  // database holds the reports confirmed before (`confirmed`) and after it.
  void ExpectRecoveredAndStored(std::set<std::string> confirmed) {
    const auto afterSet =
        testing::ExpectRecoveredWithoutARestart(*server_, port_, 4, 25, std::chrono::seconds(30));
    StopServer();
    confirmed.insert(afterSet.begin(), afterSet.end());
    ExpectStoredExactly(confirmed);
  }

  void StopServer() {
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Log();
  }

  std::string dir_;
  std::string ext4_;
  std::string ext4Sysfs_;  // the kernel's directory of the ext4 file system while it is there
  bool mounted_ = false;
  std::string database_;
  std::unique_ptr<ServerProcess> server_;
  std::uint16_t port_ = 0;
};

TEST_F(StorageOutageProcessTest, FullDiskRefusesReportsLogsOnceAndRecoversWhenSpaceIsBack) {
  StartServer();
  const std::set<std::string> confirmed = SendBefore();
  ASSERT_TRUE(FillDisk()) << "the tmpfs did not fill up";
  ExpectEveryReportRefused();

  FreeDisk();
  ExpectRecoveredAndStored(confirmed);
}

// Below the free-space floor the server stops taking reports while the disk still has room, says
// why on /health, logs one line when it starts and one when it ends, and takes reports again
// once room is made, by itself.
TEST_F(StorageOutageProcessTest, BelowTheFreeSpaceFloorRefusesReportsAndSaysWhyUntilRoomIsMade) {
  StartServer("3M");
  const std::set<std::string> confirmed = SendBefore();
  ASSERT_TRUE(FillDiskUntilFree(2 * 1024 * 1024)) << "the tmpfs did not fill to the floor";
  // The room is asked at most once a second; the idle writer asks by itself, so /health turns
  // 503 before any report is refused.
  ASSERT_TRUE(WaitUntil([&] { return HealthStatus(port_) == 503; }, std::chrono::seconds(10)))
      << server_->Log();
  ExpectEveryReportRefused();
  const auto health =
      testing::Exchange("127.0.0.1", port_, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);
  EXPECT_NE(health->body.find("below the floor of 3.0 MiB (--min-free-disk)"), std::string::npos)
      << health->body;
  EXPECT_EQ(server_->CountLines("below the floor"), 1u) << server_->Log();

  FreeDisk();
  ExpectRecoveredAndStored(confirmed);
}

// A file system that the kernel turns read-only under the running server. Linux refuses
// `mount -o remount,ro` while a file is open for writing on it (SQLite keeps the database and
// its log open), so this happens through an error of the file system, as when a disk fails; and
// such a file system stays read-only until it is unmounted and mounted again. The operator's
// repair is that: unmount, mount again; the server, which gave up its files at the error, finds
// the file again and stores reports without a restart.
TEST_F(StorageOutageProcessTest,
       FileSystemTurnedReadOnlyRefusesReportsLogsOnceAndRecoversWhenMountedAgain) {
  const std::string refused = MountExt4();
  if (!refused.empty()) GTEST_SKIP() << refused;
  StartServer();
  const std::set<std::string> confirmed = SendBefore();
  ASSERT_TRUE(TurnExt4ReadOnly()) << "the file system did not turn read-only";
  ExpectEveryReportRefused();

  // Detached at once; the old file system ends when the last file open on it is closed, which
  // the server does after its next failed write.
  ASSERT_EQ(::umount2(ext4_.c_str(), MNT_DETACH), 0) << SystemError("unmounting the file system");
  ASSERT_TRUE(
      WaitUntil([&] { return !std::filesystem::exists(ext4Sysfs_); }, std::chrono::seconds(30)))
      << "the server kept files of the read-only file system open:\n"
      << server_->Log();
  EXPECT_EQ(HealthStatus(port_), 503) << "healthy while the database file is not there";
  ASSERT_EQ(std::system(("mount -o loop " + dir_ + "/ext4.img " + ext4_).c_str()), 0);

  ExpectRecoveredAndStored(confirmed);
}

}  // namespace
}  // namespace stats
