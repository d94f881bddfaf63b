/*
 * Computes the pause from its arguments alone; the caller draws the jitter.
 */
#include "RetryDelay.h"

#include <algorithm>

namespace stats {

std::chrono::milliseconds RetryDelay(int failures, double jitter, const RetryPolicy& policy) {
  double pause = static_cast<double>(policy.first.count());
  const double longest = static_cast<double>(policy.longest.count());
  // Ends once `longest` is reached, so 1000 failures do not take 999 rounds.
  for (int i = 1; i < failures && pause < longest; ++i) pause *= 2;
  pause = std::min(pause, longest);
  const double share = 0.5 + 0.5 * std::clamp(jitter, 0.0, 1.0);
  return std::chrono::milliseconds(static_cast<long long>(pause * share));
}

}  // namespace stats
