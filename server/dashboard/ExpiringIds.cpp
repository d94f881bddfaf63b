/*
 * Issues random ids and keeps the time each one ends in a map, guarded by one mutex. An id leaves
 * the map when Consume or Remove takes it, when Valid finds it ended, or when Issue needs room, so
 * ended ids may linger until then.
 */
#include "ExpiringIds.h"

#include <algorithm>

#include "SecureRandom.h"

namespace stats {

ExpiringIds::ExpiringIds(Clock::duration lifetime, std::size_t capacity)
    : lifetime_(lifetime), capacity_(std::max<std::size_t>(1, capacity)) {}

std::string ExpiringIds::Issue(Clock::time_point now) {
  std::string id = RandomUrlSafeText(32);
  std::lock_guard lock(mutex_);
  // Ended ids are swept only when the map is full, which spares the other calls the scan.
  if (ends_.size() >= capacity_) {
    for (auto entry = ends_.begin(); entry != ends_.end();) {
      entry = entry->second <= now ? ends_.erase(entry) : std::next(entry);
    }
  }
  // Still full, so the id that ends first goes. The capacity is at least 1, so there is one to
  // erase.
  if (ends_.size() >= capacity_) {
    ends_.erase(std::min_element(ends_.begin(), ends_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  ends_[id] = now + lifetime_;
  return id;
}

bool ExpiringIds::Valid(std::string_view id, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = ends_.find(std::string(id));
  if (found == ends_.end()) return false;
  if (found->second > now) return true;
  ends_.erase(found);
  return false;
}

bool ExpiringIds::Consume(std::string_view id, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = ends_.find(std::string(id));
  if (found == ends_.end()) return false;
  // Checked and erased under one lock, so two threads cannot both use the same id.
  const bool valid = found->second > now;
  ends_.erase(found);
  return valid;
}

void ExpiringIds::Remove(std::string_view id) {
  std::lock_guard lock(mutex_);
  ends_.erase(std::string(id));
}

}  // namespace stats
