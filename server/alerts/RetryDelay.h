#pragma once

#include <chrono>

namespace stats {

// How long a failed push (a webhook's POST, the digest's mail) waits before its next try: the
// first pause, doubled after each failure up to the longest, each taken at a random point of its
// upper half, so that servers that failed together do not all come back in the same second.
struct RetryPolicy {
  std::chrono::milliseconds first{1000};
  std::chrono::milliseconds longest{std::chrono::minutes(10)};
};

// The pause after the `failures`-th failure in a row (1 for the first), with `jitter` drawn
// from [0, 1): from half the doubled pause (jitter 0) up to it.
std::chrono::milliseconds RetryDelay(int failures, double jitter, const RetryPolicy& policy = {});

}  // namespace stats
