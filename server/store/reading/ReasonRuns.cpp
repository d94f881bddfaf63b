// The counts of the chart of shares and the headline cards: the reports by reason in runs of
// days, and those that gave no answer (no_answer_days and no_answer_hours, migration 0012).
//
// Each run is read as the UTC days between the UTC midnights nearest its edges, as a period is
// (ZonedPeriod.h), with the hours between each edge and its nearest midnight moved from one run
// to the next: run i counts days [M(i), M(i+1)) + hours [B(i), M(i)) - hours [B(i+1), M(i+1)),
// where B is an edge's UTC hour, M its nearest midnight, and hours [a, b) with a > b are the
// negative of [b, a). So a year of weeks costs one query over its daily counts and, in a zone
// other than UTC, for one product a query of its days' hours (day_hours) per offset that its
// edges have (one, or two where the clocks change), for every product one of the hourly totals
// for the hours of every edge (at most 12 an edge); in UTC nothing more.
// The days come from version_days when no Windows version is chosen, from the daily counts
// (of every product: their totals) otherwise.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FilterCondition.h"
#include "LocalDays.h"
#include "ReportReader.h"
#include "ZonedPeriod.h"

namespace stats {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Where the reports of `kinds` (its product, OS, version and reason) that gave no answer are, if
// they can be any: none when another reason than "Other" is chosen.
bool MayHaveNoAnswer(const ReportFilter& kinds) {
  return !kinds.reason || *kinds.reason == static_cast<int>(Reason::Other);
}

// `kinds` without its reason: the tables of the reports without an answer have none.
ReportFilter WithoutReason(const ReportFilter& kinds) {
  ReportFilter noReason = kinds;
  noReason.reason.reset();
  return noReason;
}

void AddReason(ReasonCounts& counts, int reason, std::int64_t n) {
  if (reason >= 0 && reason < ReasonCount) {
    counts.reasons[static_cast<std::size_t>(reason)] += n;
  } else {
    counts.unknown += n;
  }
}

}  // namespace

std::vector<ReasonCounts> ReportReader::ReasonRuns(const ReportFilter& filter,
                                                   const std::vector<DayRun>& runs) {
  std::vector<ReasonCounts> counts(runs.size());
  if (runs.empty()) return counts;
  ReportFilter kinds;
  kinds.product = filter.product;
  kinds.os = filter.os;
  kinds.reason = filter.reason;
  kinds.version = filter.version;
  const bool zoned = InZone(filter);
  // The edges: each run's first hour, and the end of the last run.
  std::vector<std::int64_t> edges;
  for (const DayRun& run : runs) {
    edges.push_back(zoned ? LocalDayStartHour(*filter.zone, run.first) : run.first * 24);
  }
  edges.push_back(zoned ? LocalDayStartHour(*filter.zone, runs.back().last + 1)
                        : (runs.back().last + 1) * 24);
  std::vector<std::int64_t> midnights;
  for (std::int64_t hour : edges) midnights.push_back(FloorDiv(hour + 12, 24));

  // The UTC days, each into the run whose midnights hold it.
  ReportFilter days = kinds;
  days.sinceDay = midnights.front();
  days.untilDay = midnights.back() - 1;
  // The rows come oldest first; each run ends at the next one's midnight.
  const auto runOfDay = [&](std::size_t& run, std::int64_t day) {
    while (run + 1 < runs.size() && day >= midnights[run + 1]) ++run;
    return run;
  };
  if (*days.untilDay >= *days.sinceDay) {
    const SqlCondition where = FilterCondition(days, FilteredTable::DailyCounts);
    // Without a Windows version chosen, the daily counts added up over them (version_days: a
    // row a day, version and reason) serve a product or a version: a product's year there is
    // about 5,000 rows against 68,000 of daily_counts, and took 2 ms against 17.
    const std::string table =
        !days.os && (days.product || days.version) ? "version_days" : DailyTable(days);
    const auto rows = session_->Stream("SELECT day, reason, SUM(count) FROM " + table + " WHERE " +
                                           where.sql + " GROUP BY day, reason ORDER BY day",
                                       where.params);
    SqlRow row;
    std::size_t run = 0;
    while (rows->Next(row)) {
      AddReason(counts[runOfDay(run, row.Int(0))], static_cast<int>(row.Int(1)), row.Int(2));
    }
    if (MayHaveNoAnswer(kinds)) {
      const SqlCondition unanswered =
          FilterCondition(WithoutReason(days), FilteredTable::DailyCounts);
      const auto noAnswer = session_->Stream("SELECT day, SUM(count) FROM no_answer_days WHERE " +
                                                 unanswered.sql + " GROUP BY day ORDER BY day",
                                             unanswered.params);
      run = 0;
      while (noAnswer->Next(row)) counts[runOfDay(run, row.Int(0))].noAnswer += row.Int(1);
    }
  }
  if (!zoned) return counts;

  // The hours between each edge and its nearest midnight: added to the run after the edge and
  // taken off the run before it, or the other way round when the midnight comes first. All the
  // edges' hours go to the database in one list, so that a year of weeks is two queries, not
  // two a week.
  std::map<std::int64_t, std::size_t> edgeOfHour;
  std::string list;
  std::vector<SqlValue> hours;
  for (std::size_t edge = 0; edge < edges.size(); ++edge) {
    const std::int64_t hour = edges[edge], midnight = midnights[edge] * 24;
    for (std::int64_t h = std::min(hour, midnight); h < std::max(hour, midnight); ++h) {
      edgeOfHour[h] = edge;
      list += list.empty() ? "?" : ", ?";
      hours.emplace_back(h);
    }
  }
  if (hours.empty()) return counts;
  std::vector<ReasonCounts> moved(edges.size());
  const auto addToEdge = [&](std::size_t edge, int reason, std::int64_t n, bool noAnswer) {
    const std::int64_t delta = edges[edge] < midnights[edge] * 24 ? n : -n;
    if (noAnswer) {
      moved[edge].noAnswer += delta;
    } else {
      AddReason(moved[edge], reason, delta);
    }
  };
  const auto add = [&](std::int64_t hour, int reason, std::int64_t n, bool noAnswer) {
    addToEdge(edgeOfHour.at(hour), reason, n, noAnswer);
  };
  const SqlCondition reasons = FilterCondition(kinds, FilteredTable::DailyCounts);
  if (kinds.product || kinds.version) {
    // One product's hours of an edge lie in one UTC day, on one side of its midnight: a sum of
    // some of the day's hours in day_hours (0014_day_hours.sql), a few rows a day and kind
    // against one per hour and kind in hourly_counts. Edges whose hours are the same hours of
    // their days (those of one offset) share a query.
    std::map<std::pair<std::int64_t, std::int64_t>, std::map<std::int64_t, std::size_t>> byHours;
    for (std::size_t edge = 0; edge < edges.size(); ++edge) {
      const std::int64_t hour = edges[edge], midnight = midnights[edge] * 24;
      if (hour == midnight) continue;
      const std::int64_t first = std::min(hour, midnight), day = FloorDiv(first, 24);
      byHours[{first - day * 24, std::max(hour, midnight) - day * 24}][day] = edge;
    }
    for (const auto& [range, edgeOfDay] : byHours) {
      std::string sum, dayList;
      for (std::int64_t h = range.first; h < range.second; ++h) {
        sum += (sum.empty() ? "h" : " + h") + std::to_string(h);
      }
      std::vector<SqlValue> params = reasons.params;
      for (const auto& [day, edge] : edgeOfDay) {
        dayList += dayList.empty() ? "?" : ", ?";
        params.emplace_back(day);
      }
      for (const SqlRow& row :
           session_->Query("SELECT day, reason, SUM(" + sum + ") FROM day_hours WHERE " +
                               reasons.sql + " AND day IN (" + dayList + ") GROUP BY day, reason",
                           params)) {
        addToEdge(edgeOfDay.at(row.Int(0)), static_cast<int>(row.Int(1)), row.Int(2), false);
      }
    }
  } else {
    std::vector<SqlValue> params = reasons.params;
    params.insert(params.end(), hours.begin(), hours.end());
    for (const SqlRow& row :
         session_->Query("SELECT hour, reason, SUM(count) FROM hourly_totals WHERE " + reasons.sql +
                             " AND hour IN (" + list + ") GROUP BY hour, reason",
                         params)) {
      add(row.Int(0), static_cast<int>(row.Int(1)), row.Int(2), false);
    }
  }
  if (MayHaveNoAnswer(kinds)) {
    const SqlCondition unanswered =
        FilterCondition(WithoutReason(kinds), FilteredTable::DailyCounts);
    std::vector<SqlValue> noAnswerParams = unanswered.params;
    noAnswerParams.insert(noAnswerParams.end(), hours.begin(), hours.end());
    for (const SqlRow& row :
         session_->Query("SELECT hour, SUM(count) FROM no_answer_hours WHERE " + unanswered.sql +
                             " AND hour IN (" + list + ") GROUP BY hour",
                         noAnswerParams)) {
      add(row.Int(0), 0, row.Int(1), true);
    }
  }
  for (std::size_t edge = 0; edge < edges.size(); ++edge) {
    if (edge < runs.size()) counts[edge] += moved[edge];
    if (edge > 0) {
      ReasonCounts taken;
      for (std::size_t i = 0; i < taken.reasons.size(); ++i) {
        taken.reasons[i] = -moved[edge].reasons[i];
      }
      taken.unknown = -moved[edge].unknown;
      taken.noAnswer = -moved[edge].noAnswer;
      counts[edge - 1] += taken;
    }
  }
  return counts;
}

}  // namespace stats
