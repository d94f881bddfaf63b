#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ShareRise.h"

namespace stats {

// What changed, in words: the reasons whose share of a product's reports rose significantly in
// the recent window against the one before (ShareRise.h), and the sentence that says so. No I/O:
// the reading side gathers the counts (ReadFindings in store/reading), the page, the webhook and
// the digest show what comes out.

// The recent window: the last 7 days up to today, as the page's "Last 7 days"; the one before:
// the 28 days just before it, long enough that one bad day there does not hide a rise.
constexpr std::int64_t RecentDays = 7;
constexpr std::int64_t BeforeDays = 28;

// The two windows a finding compares, as UTC day numbers, both ends included. Today they are
// days; the comparison of a product's newest version against the one before would name the
// versions here and say so in PeriodPhrase, with the same test.
struct FindingPeriod {
  std::int64_t recentFirst = 0, recentLast = 0;
  std::int64_t beforeFirst = 0, beforeLast = 0;
};

// The windows ending on `today` (the day the caller takes as today: UTC now, the maker's zone
// once the server knows it).
FindingPeriod DaysEndingOn(std::int64_t today);

// "in the last 7 days".
std::string PeriodPhrase(const FindingPeriod& period);

// One reason's reports of one product in both windows.
struct ReasonWindowCounts {
  int reason = 0;  // 0..6, or -1 (UnknownReason) for texts that are none of the seven
  std::int64_t recent = 0, before = 0;
};

struct Finding {
  std::string product;
  int reason = 0;  // 0..6
  FindingPeriod period;
  ShareCounts counts;
  ShareTest test;
};

// The findings of one product from its counts by reason (each reason at most once; the totals
// are their sums, texts that are none of the seven included, but those are never a finding
// themselves: they are what senders made up, not an answer of the dialog). Smallest p-value
// first, then by reason.
std::vector<Finding> FindRises(const std::string& product, const FindingPeriod& period,
                               const std::vector<ReasonWindowCounts>& counts);

// A share as the sentence writes it: "18 %", or with one decimal ("0.4 %") when the two shares
// of a finding would read the same in whole percent.
std::string PercentText(double share, bool decimal);

// The sentence in two parts, so that each medium marks the reason its way: the reason's name
// ("Unstable") and the rest (" rose from 18 % to 31 % in the last 7 days (212 of 684 reports)").
struct FindingWords {
  std::string reason;
  std::string rest;
};
FindingWords DescribeFinding(const Finding& finding);

// The sentence as plain text: "*Unstable* rose from 18 % to 31 % in the last 7 days (212 of 684
// reports)".
std::string FindingSentence(const Finding& finding);

}  // namespace stats
