/*
 * Turns a period into runs of days, and raw counts per reason into figures that add up. ShareRuns
 * cuts the period and ShiftRuns gives its earlier counterpart, run for run. Counts are summed with
 * +=, made consistent by SplitAnswers and then ranked by TopReasons. Nothing is kept between
 * calls.
 */
#include "ShareTrend.h"

#include <algorithm>

namespace stats {

std::vector<DayRun> ShareRuns(std::int64_t first, std::int64_t last) {
  std::vector<DayRun> runs;
  if (last < first) return runs;
  const std::int64_t span = last - first + 1;
  std::int64_t length = 1;
  if (span > DailySharesUpTo) {
    const std::int64_t weeks = (span + 6) / 7;
    // Both divisions round up. For 3651 days, 522 weeks give (522 + 59) / 60 = 9 weeks a run, so
    // 58 runs of up to 63 days.
    length = 7 * ((weeks + MostShareRuns - 1) / MostShareRuns);
  }
  for (std::int64_t end = last; end >= first; end -= length) {
    runs.push_back(DayRun{std::max(first, end - length + 1), end});
  }
  std::reverse(runs.begin(), runs.end());
  return runs;
}

std::vector<DayRun> ShiftRuns(const std::vector<DayRun>& runs, std::int64_t days) {
  std::vector<DayRun> shifted;
  for (const DayRun& run : runs) shifted.push_back(DayRun{run.first - days, run.last - days});
  return shifted;
}

ReasonCounts& ReasonCounts::operator+=(const ReasonCounts& other) {
  for (std::size_t i = 0; i < reasons.size(); ++i) reasons[i] += other.reasons[i];
  unknown += other.unknown;
  noAnswer += other.noAnswer;
  return *this;
}

AnswerSplit SplitAnswers(const ReasonCounts& counts) {
  AnswerSplit split;
  constexpr auto other = static_cast<std::size_t>(Reason::Other);
  for (std::size_t i = 0; i < counts.reasons.size(); ++i) {
    split.answered[i] = std::max<std::int64_t>(0, counts.reasons[i]);
  }
  // Other was raised to at least 0 above, so the upper bound is not below the lower one, as
  // std::clamp requires.
  split.noAnswer = std::clamp<std::int64_t>(counts.noAnswer, 0, split.answered[other]);
  split.answered[other] -= split.noAnswer;
  split.unknown = std::max<std::int64_t>(0, counts.unknown);
  for (std::int64_t n : split.answered) split.answers += n;
  split.reports = split.answers + split.noAnswer + split.unknown;
  return split;
}

std::vector<int> TopReasons(const AnswerSplit& split, int count) {
  std::vector<int> order;
  for (int reason = 0; reason < ReasonCount; ++reason) {
    if (split.answered[static_cast<std::size_t>(reason)] > 0) order.push_back(reason);
  }
  // The list starts in order of reason number, and the stable sort keeps that order among equal
  // counts.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return split.answered[static_cast<std::size_t>(a)] >
           split.answered[static_cast<std::size_t>(b)];
  });
  if (order.size() > static_cast<std::size_t>(std::max(0, count))) {
    order.resize(static_cast<std::size_t>(std::max(0, count)));
  }
  return order;
}

}  // namespace stats
