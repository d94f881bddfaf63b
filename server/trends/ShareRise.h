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

// Which way a share or a count moved, when the test allows saying so.
enum class ChangeDirection { None, Rose, Fell };

// The same test both ways, for the page's cards: a rise as TestShareRise claims it, or a fall by
// the mirrored one-sided test at the same p < RiseSignificance (so two-sided the cards claim a
// change at p < 0.02), the minimum of MinRecentReasonReports applying to the window where the
// reason has more reports: a fall to nothing from 9 reports is as little evidence as a rise from
// nothing to 9.
struct ShareChange {
  bool enough = false;
  double recentShare = 0, beforeShare = 0;
  double z = 0;       // positive when the share rose
  double pValue = 1;  // one-sided, in the direction the share moved
  ChangeDirection direction = ChangeDirection::None;
};
ShareChange TestShareChange(const ShareCounts& counts);

// Whether a count of reports changed between two windows of the same length more than chance
// would make it: given the reports of both, each falls in either window with one half when
// nothing changed, so the recent window's part is tested against one half (the normal
// approximation of the binomial, one-sided in the direction it moved, at p < RiseSignificance).
// Nothing is claimed below MinWindowReports reports in both windows together.
struct CountChange {
  bool enough = false;
  std::int64_t difference = 0;  // recent - before
  double z = 0;
  double pValue = 1;
  ChangeDirection direction = ChangeDirection::None;
};
CountChange TestCountChange(std::int64_t recent, std::int64_t before);

}  // namespace stats
