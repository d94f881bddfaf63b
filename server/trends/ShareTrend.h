#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Reason.h"

namespace stats {

// The reasons' shares over time and the answers among the reports, as plain values: the runs of
// days the chart of shares draws, and how the reports of a run split into answers and reports
// that gave none. No I/O; the reading side counts (ReasonRuns in store/reading), the page draws.

// A run of days, both ends included (day numbers of the view's calendar).
struct DayRun {
  std::int64_t first = 0, last = 0;
  bool operator==(const DayRun& other) const { return first == other.first && last == other.last; }
};

// A period of at most this many days is drawn day by day; a longer one by weeks.
constexpr std::int64_t DailySharesUpTo = 31;
// The most runs a chart draws: a year is 53 weeks; a longer period takes runs of several weeks,
// so that the chart and its table stay the size of a year's however long the period.
constexpr std::int64_t MostShareRuns = 60;

// The runs of the period from `first` to `last`: days up to DailySharesUpTo days, otherwise
// weeks (or runs of whole weeks, at most MostShareRuns), counted back from `last` so that the
// newest run is whole and only the oldest may be shorter (a partial week, drawn as its share of
// the days it has). Oldest first; empty when `last` < `first`.
std::vector<DayRun> ShareRuns(std::int64_t first, std::int64_t last);

// The same runs moved back by `days` days: the period before of the same length, so that run i
// of the overlay is run i of the period moved back.
std::vector<DayRun> ShiftRuns(const std::vector<DayRun>& runs, std::int64_t days);

// The reports of a run (or a period) by reason, as the counts give them: each of the seven,
// those that are none of them (texts a sender made up), and of the reports of "Other" those that
// typed nothing, which the dialog sends when the user presses Enter or closes it.
struct ReasonCounts {
  std::array<std::int64_t, ReasonCount> reasons{};
  std::int64_t unknown = 0;
  std::int64_t noAnswer = 0;  // part of reasons[Other]
  ReasonCounts& operator+=(const ReasonCounts& other);
};

// The reports of ReasonCounts as the page shows them: no answer is not a reason. `answered`
// holds the seven with "Other" only where a text was typed; `answers` is their sum, the base of
// a reason's share of those who answered; `reports` every report, the base of its share of all
// reports (no answer and the made-up texts included).
struct AnswerSplit {
  std::int64_t reports = 0;
  std::int64_t answers = 0;
  std::int64_t noAnswer = 0;
  std::int64_t unknown = 0;
  std::array<std::int64_t, ReasonCount> answered{};
};
// Counts that do not add up (more reports without an answer than of "Other", negative counts)
// are taken as far as they go: "Other" never below 0.
AnswerSplit SplitAnswers(const ReasonCounts& counts);

// The reasons with the most answers, at most `count`, most first, then by reason number; the
// reasons nobody chose are left out.
std::vector<int> TopReasons(const AnswerSplit& split, int count);

}  // namespace stats
