/*
 * Counts replies by status in atomic slots, so threads can count without a lock; a status outside
 * kFirst to kLast is ignored.
 */
#include "ResponseCounters.h"

#include <cstddef>

namespace stats {

void ResponseCounters::Count(int status) {
  if (status < kFirst || status > kLast) return;
  counts_[static_cast<std::size_t>(status - kFirst)].fetch_add(1, std::memory_order_relaxed);
}

std::vector<std::pair<int, std::uint64_t>> ResponseCounters::ByStatus() const {
  std::vector<std::pair<int, std::uint64_t>> result;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    // Each slot is read on its own, so counts made meanwhile may show in part.
    const std::uint64_t count = counts_[i].load(std::memory_order_relaxed);
    if (count != 0) result.emplace_back(kFirst + static_cast<int>(i), count);
  }
  return result;
}

}  // namespace stats
