// The aggregated exports' rows. In UTC they are the daily counts grouped in the database by the
// chosen dimensions; in another zone the daily counts corrected by the hours at the edges of each
// local day, added up here (ReadLocalDays). Either way one calendar week
// of the period at a time (CountRowsCursor.h), so that an export's memory is a week's rows
// however long its period is, and its time follows the rows it gives.
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "CountRowsCursor.h"
#include "FilterCondition.h"
#include "ReportReader.h"
#include "ZonedPeriod.h"

namespace stats {

namespace {

// ", product, version, reason, os" without the dimensions left out, for the SELECT and the
// GROUP BY.
std::string Columns(const CountDimensions& group) {
  std::string columns;
  if (group.product) columns += ", product";
  if (group.version) columns += ", version";
  if (group.reason) columns += ", reason";
  if (group.os) columns += ", os";
  return columns;
}

std::string StepKey(CountStep step, const std::string& day) {
  // Day 0 was a Thursday: (day + 3) mod 7 is the days since that week's Monday.
  return step == CountStep::Day ? day : day + " - ((" + day + " + 3) % 7)";
}

CountRow RowOf(const SqlRow& row, const CountDimensions& group) {
  CountRow out;
  std::size_t column = 0;
  out.firstDay = row.Int(column++);
  if (group.product) out.product = row.Text(column++);
  if (group.version) out.version = row.Text(column++);
  if (group.reason) out.reason = static_cast<int>(row.Int(column++));
  if (group.os) out.os = row.Text(column++);
  out.count = row.Int(column);
  return out;
}

// The filter without its period: the kinds of reports it counts.
ReportFilter KindsOf(const ReportFilter& filter) {
  ReportFilter kinds = filter;
  kinds.sinceDay.reset();
  kinds.untilDay.reset();
  kinds.zone.reset();
  return kinds;
}

// The sums of a week's counts by day (or week) and kind, for ReadLocalDays: the texts of the
// kinds (products, versions, Windows names: a few distinct ones a week) kept once each by a
// number, so that a row is a lookup of small numbers rather than of a key of texts, which took a
// third of a zoned export's time in a std::map.
class WeekSums {
 public:
  struct Key {
    std::int64_t day = 0;
    int product = -1, version = -1, reason = 0, os = -1;  // -1: "" (a dimension added up)
    bool operator==(const Key& other) const {
      return day == other.day && product == other.product && version == other.version &&
             reason == other.reason && os == other.os;
    }
  };

  int Id(const std::string& text) {
    const auto [entry, added] = ids_.try_emplace(text, static_cast<int>(texts_.size()));
    if (added) texts_.push_back(&entry->first);
    return entry->second;
  }
  void Add(const Key& key, std::int64_t count) { sums_[key] += count; }

  // The sums as rows, by day, then product, version, reason and OS (their texts' bytes), as a
  // GROUP BY would give them. A kind whose reports all belong to the neighbouring days adds up
  // to nothing: no row, as there are no reports of it.
  void AppendRows(std::vector<CountRow>& rows) const {
    const std::size_t start = rows.size();
    for (const auto& [key, count] : sums_) {
      if (count == 0) continue;
      CountRow row;
      row.firstDay = key.day;
      row.product = Text(key.product);
      row.version = Text(key.version);
      row.reason = key.reason;
      row.os = Text(key.os);
      row.count = count;
      rows.push_back(std::move(row));
    }
    std::sort(rows.begin() + static_cast<std::ptrdiff_t>(start), rows.end(),
              [](const CountRow& a, const CountRow& b) {
                return std::tie(a.firstDay, a.product, a.version, a.reason, a.os) <
                       std::tie(b.firstDay, b.product, b.version, b.reason, b.os);
              });
  }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::size_t hash = std::hash<std::int64_t>()(key.day);
      for (const int part : {key.product, key.version, key.reason, key.os}) {
        hash = hash * 1000003u ^ std::hash<int>()(part);
      }
      return hash;
    }
  };
  std::string Text(int id) const {
    return id < 0 ? std::string() : *texts_[static_cast<std::size_t>(id)];
  }

  std::unordered_map<std::string, int> ids_;
  std::vector<const std::string*> texts_;
  std::unordered_map<Key, std::int64_t, KeyHash> sums_;
};

}  // namespace

std::int64_t WeekStart(std::int64_t day) {
  const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  return day - sinceMonday;
}

CountRowsCursor::CountRowsCursor(SqlSession& session, const ReportFilter& filter,
                                 const CountRowsQuery& query)
    : session_(session), filter_(filter), query_(query) {
  std::optional<std::int64_t> first = filter.sinceDay, last = filter.untilDay;
  if (!first || !last) {
    // An open end is the first or last day with counts of the filter's kinds.
    if (!InZone(filter)) {
      const SqlCondition kinds = FilterCondition(KindsOf(filter), FilteredTable::DailyCounts);
      const auto edge = [&](const char* order) -> std::optional<std::int64_t> {
        const auto rows = session_.Query("SELECT day FROM daily_counts WHERE " + kinds.sql +
                                             " ORDER BY day " + order + " LIMIT 1",
                                         kinds.params);
        if (rows.empty()) return std::nullopt;
        return rows.front().Int(0);
      };
      if (!first) first = edge("ASC");
      if (!last) last = edge("DESC");
    } else {
      // The product's (or every product's) first and last hours, whatever its kinds: hours
      // without the kinds' counts only give weeks without rows.
      ReportFilter product;
      product.product = filter.product;
      const SqlCondition where = FilterCondition(product, FilteredTable::DailyCounts);
      const SqlRow bounds =
          session_
              .Query(std::string("SELECT MIN(hour), MAX(hour) FROM ") +
                         (filter.product ? "product_hours" : "hour_totals") + " WHERE " + where.sql,
                     where.params)
              .at(0);
      if (!bounds.IsNull(0)) {
        if (!first) first = LocalDayOfHour(*filter.zone, bounds.Int(0));
        if (!last) last = LocalDayOfHour(*filter.zone, bounds.Int(1));
      }
    }
  }
  if (first && last && *first <= *last) {
    nextDay_ = *first;
    lastDay_ = *last;
  }
}

bool CountRowsCursor::Next(CountRow& row) {
  // A week may have no counts at all: the next one is read then.
  while (next_ == chunk_.size()) {
    if (!nextDay_) return false;
    Fill();
  }
  row = std::move(chunk_[next_++]);
  return true;
}

void CountRowsCursor::Fill() {
  chunk_.clear();
  next_ = 0;
  const std::int64_t first = *nextDay_;
  const std::int64_t last = std::min(lastDay_, WeekStart(first) + 6);
  if (last < lastDay_) {
    nextDay_ = last + 1;
  } else {
    nextDay_.reset();
  }
  if (InZone(filter_)) {
    ReadLocalDays(first, last);
  } else {
    ReadUtcDays(first, last);
  }
}

void CountRowsCursor::ReadUtcDays(std::int64_t firstDay, std::int64_t lastDay) {
  const std::string columns = Columns(query_.group);
  ReportFilter days = KindsOf(filter_);
  days.sinceDay = firstDay;
  days.untilDay = lastDay;
  const SqlCondition where = FilterCondition(days, FilteredTable::DailyCounts);
  const auto rows = session_.Stream("SELECT " + StepKey(query_.step, "day") + columns +
                                        ", SUM(count) FROM daily_counts WHERE " + where.sql +
                                        " GROUP BY 1" + columns + " ORDER BY 1" + columns,
                                    where.params);
  SqlRow row;
  while (rows->Next(row)) chunk_.push_back(RowOf(row, query_.group));
}

// A week of local days as the page's totals read a period (ZonedPeriod.h): each local day is the
// UTC days between the UTC midnights nearest its two ends, from the daily counts, corrected by
// the hours between those midnights and its ends, from the hourly counts; at most 12 hours an
// edge, so that a week reads its daily counts and at most half of its hourly ones (8 hours a day
// in Los Angeles, 6 in Kolkata, 1 in Berlin in winter). Each hour read counts for the local day
// it belongs to (LocalDayOfHour) and is taken off the local day whose UTC days hold it, where the
// two differ; the hours between local midnight and the nearest UTC midnight are those. The sums
// are made here, not by a GROUP BY: SQLite's sort of the week's rows cost more than reading them
// (a week's 44,000 hourly rows of three products: 107 ms grouped in the database, 32 ms read).
void CountRowsCursor::ReadLocalDays(std::int64_t firstDay, std::int64_t lastDay) {
  const TimeZone& zone = *filter_.zone;
  const CountDimensions& group = query_.group;
  // Which local day of the week holds each whole UTC day, and the hours to correct by.
  std::map<std::int64_t, std::int64_t> ownerOfUtcDay;
  std::map<std::int64_t, std::int64_t> dayOfHour;  // each hour read: its local day
  for (std::int64_t day = firstDay; day <= lastDay; ++day) {
    const UtcDaySplit split =
        SplitAtUtcDays({LocalDayStartHour(zone, day), LocalDayStartHour(zone, day + 1)});
    if (split.hasDays) {
      for (std::int64_t utcDay = *split.firstDay; utcDay <= *split.lastDay; ++utcDay) {
        ownerOfUtcDay[utcDay] = day;
      }
    }
    for (const HourRange& range : split.hours) {
      for (std::int64_t hour = range.first; hour < range.end; ++hour) dayOfHour[hour] = 0;
    }
  }
  for (auto& [hour, day] : dayOfHour) day = LocalDayOfHour(zone, hour);

  // The sums by day (or week) and kind, the kind's texts by number (WeekSums).
  WeekSums sums;
  const auto add = [&](std::int64_t day, const SqlRow& row, std::int64_t count) {
    if (day < firstDay || day > lastDay) return;  // another week's
    sums.Add(
        {query_.step == CountStep::Day ? day : WeekStart(day),
         group.product ? sums.Id(row.Text(1)) : -1, group.version ? sums.Id(row.Text(2)) : -1,
         group.reason ? static_cast<int>(row.Int(3)) : 0, group.os ? sums.Id(row.Text(4)) : -1},
        count);
  };
  const ReportFilter kinds = KindsOf(filter_);
  SqlRow row;
  if (!ownerOfUtcDay.empty()) {
    ReportFilter days = kinds;
    days.sinceDay = ownerOfUtcDay.begin()->first;
    days.untilDay = ownerOfUtcDay.rbegin()->first;
    const SqlCondition where = FilterCondition(days, FilteredTable::DailyCounts);
    const auto rows = session_.Stream(
        "SELECT day, product, version, reason, os, count FROM daily_counts WHERE " + where.sql,
        where.params);
    while (rows->Next(row)) add(ownerOfUtcDay.at(row.Int(0)), row, row.Int(5));
  }
  if (!dayOfHour.empty()) {
    SqlCondition where = FilterCondition(kinds, FilteredTable::DailyCounts);
    std::string hours;
    std::vector<SqlValue> params;
    for (const auto& entry : dayOfHour) {
      hours += hours.empty() ? "?" : ", ?";
      params.emplace_back(entry.first);
    }
    std::string products;
    if (!filter_.product) {
      // The products of these hours first, so that the hours are read on the key (product,
      // hour) rather than through the index of hours, which leads to every row's key again: a
      // week's edge hours of three products in 2 ms instead of 12 on SQLite.
      products = "product IN (SELECT DISTINCT product FROM product_hours WHERE hour IN (" + hours +
                 ")) AND ";
      const std::vector<SqlValue> hourParams = params;
      params.insert(params.end(), hourParams.begin(), hourParams.end());
    }
    params.insert(params.end(), where.params.begin(), where.params.end());
    const auto rows = session_.Stream(
        "SELECT hour, product, version, reason, os, count FROM hourly_counts WHERE " + products +
            "hour IN (" + hours + ") AND " + where.sql,
        params);
    while (rows->Next(row)) {
      const std::int64_t hour = row.Int(0);
      const std::int64_t day = dayOfHour.at(hour);
      const auto owner = ownerOfUtcDay.find(hour >= 0 ? hour / 24 : (hour - 23) / 24);
      if (owner != ownerOfUtcDay.end() && owner->second == day) continue;
      add(day, row, row.Int(5));
      if (owner != ownerOfUtcDay.end()) add(owner->second, row, -row.Int(5));
    }
  }
  sums.AppendRows(chunk_);
}

std::unique_ptr<CountRowsCursor> ReportReader::OpenCountRows(const ReportFilter& filter,
                                                             const CountRowsQuery& query) {
  return std::make_unique<CountRowsCursor>(*session_, filter, query);
}

}  // namespace stats
