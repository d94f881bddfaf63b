/*
 * Turns one product's counts by reason into sentences about shares that rose. FindRises puts each
 * reason through TestShareRise and sorts what passes; DescribeFinding words one such finding and
 * FindingSentence joins its parts.
 */
#include "Findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Reason.h"

namespace stats {

// For day 100 the recent window is 94 to 100 and the one before 66 to 93, with no gap or overlap.
FindingPeriod DaysEndingOn(std::int64_t today) {
  FindingPeriod period;
  period.recentLast = today;
  period.recentFirst = today - RecentDays + 1;
  period.beforeLast = period.recentFirst - 1;
  period.beforeFirst = period.beforeLast - BeforeDays + 1;
  return period;
}

std::string PeriodPhrase(const FindingPeriod& period) {
  return "in the last " + std::to_string(period.recentLast - period.recentFirst + 1) + " days";
}

std::vector<Finding> FindRises(const std::string& product, const FindingPeriod& period,
                               const std::vector<ReasonWindowCounts>& counts) {
  // The totals need a pass of their own, since each share is taken of the full sum.
  std::int64_t recentTotal = 0, beforeTotal = 0;
  for (const ReasonWindowCounts& reason : counts) {
    recentTotal += reason.recent;
    beforeTotal += reason.before;
  }
  std::vector<Finding> findings;
  for (const ReasonWindowCounts& reason : counts) {
    // Skipped only after it was counted in the totals; this also keeps the later cast to Reason in
    // range.
    if (reason.reason < 0 || reason.reason >= ReasonCount) continue;
    Finding finding;
    finding.product = product;
    finding.reason = reason.reason;
    finding.period = period;
    finding.counts = ShareCounts{reason.recent, recentTotal, reason.before, beforeTotal};
    finding.test = TestShareRise(finding.counts);
    if (finding.test.rose) findings.push_back(std::move(finding));
  }
  // The reason breaks ties, because std::sort promises no order among equals.
  std::sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.test.pValue != b.test.pValue ? a.test.pValue < b.test.pValue : a.reason < b.reason;
  });
  return findings;
}

std::string PercentText(double share, bool decimal) {
  char text[32];
  if (decimal) {
    std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
  } else {
    std::snprintf(text, sizeof text, "%lld %%", static_cast<long long>(std::llround(100 * share)));
  }
  return text;
}

FindingWords DescribeFinding(const Finding& finding) {
  const double before = finding.test.beforeShare, recent = finding.test.recentShare;
  // Shares of 0.0012 and 0.004 both read "0 %" in whole percent, so they are written as "0.1 %"
  // and "0.4 %".
  const bool decimal = PercentText(before, false) == PercentText(recent, false);
  FindingWords words;
  words.reason = ReasonName(static_cast<Reason>(finding.reason));
  words.rest = " rose from " + PercentText(before, decimal) + " to " +
               PercentText(recent, decimal) + " " + PeriodPhrase(finding.period) + " (" +
               std::to_string(finding.counts.recent) + " of " +
               std::to_string(finding.counts.recentTotal) + " reports)";
  return words;
}

std::string FindingSentence(const Finding& finding) {
  const FindingWords words = DescribeFinding(finding);
  return "*" + words.reason + "*" + words.rest;
}

}  // namespace stats
