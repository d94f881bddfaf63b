/*
 * Puts a free-space check in front of another store's writes. StoreBatch and Ping both go through
 * Refusal, which keeps the last probe's outcome in space_ and refusal_; Metrics reports that
 * outcome without probing. No lock guards these fields, so calls must not overlap;
 * GroupCommitWriter makes its calls from its writer thread.
 */
#include "DiskFloorStore.h"

#include <sys/statvfs.h>

#include <utility>

namespace stats {

std::optional<DiskSpace> DiskSpaceAt(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // Both block counts are in units of f_frsize. The cast comes first so that the product is formed
  // in 64 bits.
  return DiskSpace{static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize,
                   static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize};
}

std::optional<std::string> FloorRefusal(const DiskSpace& space, const DiskFloor& floor,
                                        const std::string& where) {
  const std::uint64_t needed = FloorBytes(floor, space.totalBytes);
  // Free space exactly at the floor is still enough.
  if (needed == 0 || space.freeBytes >= needed) return std::nullopt;
  return "only " + FormatBytes(space.freeBytes) + " free on the file system of " + where +
         ", below the floor of " + FormatBytes(needed) + " (--min-free-disk)";
}

DiskFloorStore::DiskFloorStore(std::unique_ptr<ReportStore> inner, std::string where,
                               DiskFloor floor, SpaceProbe probe,
                               std::chrono::milliseconds interval)
    : inner_(std::move(inner)),
      where_(std::move(where)),
      floor_(floor),
      probe_(std::move(probe)),
      interval_(interval) {}

std::optional<std::string> DiskFloorStore::Refusal() {
  const auto now = std::chrono::steady_clock::now();
  // Between probes the cached answer stands, so freed room lifts a refusal only at the next probe.
  if (now >= nextCheck_) {
    // Set before the probe, so that a probe that throws is not repeated until the interval has
    // passed.
    nextCheck_ = now + interval_;
    space_ = probe_();
    // A probe without an answer also clears an earlier refusal.
    refusal_ = space_ ? FloorRefusal(*space_, floor_, where_) : std::nullopt;
  }
  if (refusal_) return refusal_;
  return inner_->Refusal();
}

void DiskFloorStore::StoreBatch(const std::vector<IngestReport>& reports) {
  if (const auto refusal = Refusal()) throw StoreUnavailable("cannot store reports: " + *refusal);
  inner_->StoreBatch(reports);
}

std::int64_t DiskFloorStore::DeleteBefore(std::int64_t day) { return inner_->DeleteBefore(day); }

std::int64_t DiskFloorStore::PurgeProduct(const std::string& product,
                                          std::optional<std::int64_t> untilDay) {
  return inner_->PurgeProduct(product, untilDay);
}

StoreMetrics DiskFloorStore::Metrics() const {
  StoreMetrics metrics = inner_->Metrics();
  // Without a successful last probe, the inner store's disk figures stay as they are.
  if (space_) {
    metrics.diskFreeBytes = space_->freeBytes;
    metrics.diskFloorBytes = FloorBytes(floor_, space_->totalBytes);
  }
  return metrics;
}

// While a refusal stands, the inner store is not pinged.
bool DiskFloorStore::Ping() { return !Refusal() && inner_->Ping(); }

}  // namespace stats
