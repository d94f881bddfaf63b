#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "IngestReport.h"

namespace stats {

struct DemoSettings {
  std::int64_t reports = 10000;
  int products = 3;  // 1..10
  int days = 90;     // the period, ending with lastDay
  std::int64_t lastDay = 0;
  // No report is later than this (Unix ms): the demo of today ends now, not at midnight.
  std::optional<std::int64_t> latestMs;
  std::uint64_t seed = 1;
  // Over the last this many days the first product's "Unstable" share rises, from its usual 24 %
  // to about 54 % on the last day (each of its other answers turns to "Unstable" with a chance
  // growing from 0 to 40 %), so that a demo shows a change in the cards, the chart of shares and
  // the findings; 0: the shares stay as they are.
  int riseDays = 0;
  // Each report's product code ends in the version its user had ("PhotoTidy 1.4"), as a maker
  // who passes it sends it; split off as the server splits it, or kept whole when false.
  bool splitVersions = true;
};

// Believable reports for demos, tests and benchmarks, made without I/O: a few products of which
// the first has most reports, reasons skewed as real answers are, the Windows versions as the
// program names them (Windows XP most of all), a weekly rhythm (fewer on weekends) and a slow
// growth over the period, and typed "Other" texts written in windows-1252 and windows-1251 with
// their raw bytes as a Windows machine of that code page sends them. Each product has a release
// every 30 days; most of a day's users have the newest, the others the one before. The same
// settings give the same reports. Reports come day by day, oldest first, in the order of their
// time.
class DemoReports {
 public:
  explicit DemoReports(const DemoSettings& settings);

  // Appends up to `max` reports to `batch`; false when none was left.
  bool Next(std::vector<IngestReport>& batch, std::size_t max);

  // How many reports day `index` (0: the first day of the period) gets.
  std::int64_t ReportsOfDay(int index) const { return perDay_.at(static_cast<std::size_t>(index)); }

 private:
  IngestReport Make(std::int64_t receivedAtMs);
  void StartDay();

  DemoSettings settings_;
  std::mt19937_64 random_;
  std::mt19937_64 rise_;  // apart, so that the other reports are the same with or without a rise
  std::vector<std::int64_t> perDay_;
  std::discrete_distribution<int> product_, reason_, os_, typed_;
  std::vector<std::string> typedRaw_;  // each typed sample in its code page
  int dayIndex_ = 0;
  std::vector<std::int64_t> dayTimes_;  // this day's remaining times, newest last
  std::size_t nextTime_ = 0;
};

// The product names the generator uses, in order of how many reports each gets.
const std::vector<std::string>& DemoProductNames();

}  // namespace stats
