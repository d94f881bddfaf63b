#pragma once

#include <cstdint>

namespace stats {

// Whether a reason's share of the reports rose from one window to the next by more than chance
// would make it: a one-sided two-proportion z-test with the pooled share, at p < RiseSignificance.
// Plain values in, a plain value out; the windows are whatever the caller compares (days now, a
// product's newest version against the one before once versions are known).

// The counts of one reason in two windows: `recent` and `before` reports of the reason out of
// `recentTotal` and `beforeTotal` reports of the product.
struct ShareCounts {
  std::int64_t recent = 0, recentTotal = 0;
  std::int64_t before = 0, beforeTotal = 0;
};

// A rise is claimed only below this one-sided p-value: one in a hundred comparisons of unchanged
// shares would be claimed by chance, and a page of ten products with eight reasons makes eighty
// of them a day, so anything looser would cry wolf every week.
constexpr double RiseSignificance = 0.01;

// Nothing is claimed about a reason with fewer than this many reports in the recent window: a
// handful of reports moves a share by tens of points (3 of 20 is 15 %), and the normal
// approximation behind the z-test wants at least about ten events in a sample.
constexpr std::int64_t MinRecentReasonReports = 10;

// Nor about a product with fewer than this many reports in either window: below 30 a share has a
// standard error of 9 points or more, and "rose from 10 % to 30 %" would be two reports.
constexpr std::int64_t MinWindowReports = 30;

struct ShareTest {
  bool enough = false;  // the minimum counts are met; otherwise nothing is claimed
  double recentShare = 0, beforeShare = 0;
  double z = 0;       // positive when the share rose
  double pValue = 1;  // one-sided, for a rise
  bool rose = false;  // enough, and pValue < RiseSignificance
};

// The test of `counts`. Counts outside 0..total give `enough` false.
ShareTest TestShareRise(const ShareCounts& counts);

}  // namespace stats
