/*
 * Tests whether a share or a count moved between two windows, using the normal approximation. Each
 * function starts from a result that claims nothing and fills it in step by step, so an early
 * return leaves what was worked out so far and no claim.
 */
#include "ShareRise.h"

#include <cmath>

namespace stats {

// With 30 of 100 against 15 of 100 the pooled share is 0.225, the standard error about 0.059 and z
// about 2.54, which gives p of about 0.006: a rise.
ShareTest TestShareRise(const ShareCounts& counts) {
  ShareTest test;
  const bool valid = counts.recent >= 0 && counts.before >= 0 &&
                     counts.recent <= counts.recentTotal && counts.before <= counts.beforeTotal;
  // This also keeps the divisions below away from an empty total.
  if (!valid || counts.recentTotal < MinWindowReports || counts.beforeTotal < MinWindowReports) {
    return test;
  }
  const double n1 = static_cast<double>(counts.recentTotal);
  const double n2 = static_cast<double>(counts.beforeTotal);
  test.recentShare = static_cast<double>(counts.recent) / n1;
  test.beforeShare = static_cast<double>(counts.before) / n2;
  // The shares are already set here, so they can be shown although nothing is claimed.
  if (counts.recent < MinRecentReasonReports) return test;
  test.enough = true;
  const double pooled = static_cast<double>(counts.recent + counts.before) / (n1 + n2);
  const double variance = pooled * (1 - pooled) * (1 / n1 + 1 / n2);
  // Every report of both windows the reason (or none): the shares are equal, nothing rose.
  if (variance <= 0) return test;
  test.z = (test.recentShare - test.beforeShare) / std::sqrt(variance);
  // The upper tail of the standard normal distribution: 0.5 at z = 0 and more for a fall, which
  // therefore never counts as a rise.
  test.pValue = 0.5 * std::erfc(test.z / std::sqrt(2.0));
  test.rose = test.pValue < RiseSignificance;
  return test;
}

ShareChange TestShareChange(const ShareCounts& counts) {
  ShareChange change;
  const bool valid = counts.recent >= 0 && counts.before >= 0 &&
                     counts.recent <= counts.recentTotal && counts.before <= counts.beforeTotal;
  if (!valid || counts.recentTotal < MinWindowReports || counts.beforeTotal < MinWindowReports) {
    return change;
  }
  const double n1 = static_cast<double>(counts.recentTotal);
  const double n2 = static_cast<double>(counts.beforeTotal);
  change.recentShare = static_cast<double>(counts.recent) / n1;
  change.beforeShare = static_cast<double>(counts.before) / n2;
  const bool rising = change.recentShare >= change.beforeShare;
  // The window with the larger share must meet the minimum: a fall from 12 of 100 to none passes
  // on the 12.
  if ((rising ? counts.recent : counts.before) < MinRecentReasonReports) return change;
  change.enough = true;
  const double pooled = static_cast<double>(counts.recent + counts.before) / (n1 + n2);
  const double variance = pooled * (1 - pooled) * (1 / n1 + 1 / n2);
  if (variance <= 0) return change;
  change.z = (change.recentShare - change.beforeShare) / std::sqrt(variance);
  // The absolute value gives the tail on the side the share moved to, so p is at most 0.5 here.
  change.pValue = 0.5 * std::erfc(std::fabs(change.z) / std::sqrt(2.0));
  if (change.pValue < RiseSignificance && change.z != 0) {
    change.direction = change.z > 0 ? ChangeDirection::Rose : ChangeDirection::Fell;
  }
  return change;
}

CountChange TestCountChange(std::int64_t recent, std::int64_t before) {
  CountChange change;
  if (recent < 0 || before < 0) return change;
  change.difference = recent - before;
  const std::int64_t both = recent + before;
  if (both < MinWindowReports) return change;
  change.enough = true;
  // Under one half the recent window's part has mean both/2 and variance both/4.
  const double n = static_cast<double>(both);
  // For 60 against 30 this is (60 - 45) / sqrt(22.5), about 3.16, and p is below 0.001: a rise.
  change.z = (static_cast<double>(recent) - n / 2) / std::sqrt(n / 4);
  change.pValue = 0.5 * std::erfc(std::fabs(change.z) / std::sqrt(2.0));
  if (change.pValue < RiseSignificance && change.z != 0) {
    change.direction = change.z > 0 ? ChangeDirection::Rose : ChangeDirection::Fell;
  }
  return change;
}

}  // namespace stats
