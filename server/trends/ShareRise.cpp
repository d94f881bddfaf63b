#include "ShareRise.h"

#include <cmath>

namespace stats {

ShareTest TestShareRise(const ShareCounts& counts) {
  ShareTest test;
  const bool valid = counts.recent >= 0 && counts.before >= 0 &&
                     counts.recent <= counts.recentTotal && counts.before <= counts.beforeTotal;
  if (!valid || counts.recentTotal < MinWindowReports || counts.beforeTotal < MinWindowReports) {
    return test;
  }
  const double n1 = static_cast<double>(counts.recentTotal);
  const double n2 = static_cast<double>(counts.beforeTotal);
  test.recentShare = static_cast<double>(counts.recent) / n1;
  test.beforeShare = static_cast<double>(counts.before) / n2;
  if (counts.recent < MinRecentReasonReports) return test;
  test.enough = true;
  const double pooled = static_cast<double>(counts.recent + counts.before) / (n1 + n2);
  const double variance = pooled * (1 - pooled) * (1 / n1 + 1 / n2);
  // Every report of both windows the reason (or none): the shares are equal, nothing rose.
  if (variance <= 0) return test;
  test.z = (test.recentShare - test.beforeShare) / std::sqrt(variance);
  test.pValue = 0.5 * std::erfc(test.z / std::sqrt(2.0));
  test.rose = test.pValue < RiseSignificance;
  return test;
}

}  // namespace stats
