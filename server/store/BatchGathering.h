#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace stats {

// How many reports the writer lets gather before it starts the next transaction. The reports of
// the batch just answered usually come back at once (a client that keeps its connection, or a
// busy product whose next uninstall is already under way); committing the few that arrived
// during the last commit alone would halve every batch, so that each fsync stores half of what
// it could. `lastBatch` is how many reports the last commit stored (0 when it failed),
// `queuedAfter` how many were waiting when it ended. Plain values, no clock.
constexpr std::size_t BatchGatherTarget(std::size_t lastBatch, std::size_t queuedAfter,
                                        std::size_t maxBatch) {
  if (lastBatch == 0) return 0;
  return std::min(maxBatch, lastBatch + queuedAfter);
}

// How long the writer waits at most for that target: a fraction of what the last commit took,
// so that waiting in vain costs at most that fraction of the writer's time, and never more than
// `limit` (0 turns the waiting off).
constexpr std::chrono::microseconds BatchGatherWait(std::chrono::microseconds lastCommit,
                                                    std::chrono::microseconds limit) {
  return std::min(lastCommit / 2, limit);
}

}  // namespace stats
