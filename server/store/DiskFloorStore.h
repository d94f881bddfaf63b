#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DiskFloor.h"
#include "ReportStore.h"

namespace stats {

// Free and whole bytes of a file system, as statvfs tells them to a process without privileges.
struct DiskSpace {
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
};

// statvfs of the file system that holds `path`; nullopt when it cannot be asked (then no floor
// is applied: a check that cannot be made must not stop the reports).
std::optional<DiskSpace> DiskSpaceAt(const std::string& path);

// Whether a write must wait for room: the reason, or nullopt while the disk has room. Plain.
std::optional<std::string> FloorRefusal(const DiskSpace& space, const DiskFloor& floor,
                                        const std::string& where);

// A store whose writes stop while its file system has less room than the floor, before the disk
// is full, so that the database, and whatever else lives on that disk, keeps room for its own
// work (a checkpoint, a retention run, the maker's purge). Only reports stop: deletions go on,
// they are how room is made. The file system is asked at most once per `interval` (a statvfs,
// a few microseconds), never per request.
class DiskFloorStore : public ReportStore {
 public:
  using SpaceProbe = std::function<std::optional<DiskSpace>()>;
  DiskFloorStore(std::unique_ptr<ReportStore> inner, std::string where, DiskFloor floor,
                 SpaceProbe probe, std::chrono::milliseconds interval);

  // Throws StoreUnavailable naming the room left and the floor while below it.
  void StoreBatch(const std::vector<IngestReport>& reports) override;
  std::int64_t DeleteBefore(std::int64_t day) override;
  std::int64_t PurgeProduct(const std::string& product,
                            std::optional<std::int64_t> untilDay) override;
  bool Ping() override;
  std::optional<std::string> Refusal() override;
  void Tidy() override { inner_->Tidy(); }
  StoreMetrics Metrics() const override;
  std::int64_t CountReports(const RedecodeFilter& filter) override {
    return inner_->CountReports(filter);
  }
  std::vector<StoredRawReport> ReadRawReports(const RedecodeFilter& filter, std::int64_t afterId,
                                              std::size_t limit) override {
    return inner_->ReadRawReports(filter, afterId, limit);
  }
  void WriteRedecoded(const std::vector<RedecodedReport>& reports) override {
    inner_->WriteRedecoded(reports);
  }

 private:
  std::unique_ptr<ReportStore> inner_;
  std::string where_;
  DiskFloor floor_;
  SpaceProbe probe_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point nextCheck_{};
  std::optional<std::string> refusal_;
  std::optional<DiskSpace> space_;  // as last asked
};

}  // namespace stats
