// The aggregated exports' rows. In UTC they are the daily counts grouped in the database by the
// chosen dimensions; in another zone the hourly counts, each hour's local day computed in the
// database for each stretch of hours with one offset (HourSpans). Either way one calendar week
// of the period at a time (CountRowsCursor.h), so that an export's memory is a week's rows
// however long its period is, and its time follows the rows it gives.
#include <map>
#include <tuple>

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
        const auto rows = session_.Query(
            "SELECT day FROM daily_counts WHERE " + kinds.sql + " ORDER BY day " + order +
                " LIMIT 1",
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
      const SqlRow bounds = session_
                                .Query(std::string("SELECT MIN(hour), MAX(hour) FROM ") +
                                           (filter.product ? "product_hours" : "hour_totals") +
                                           " WHERE " + where.sql,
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

void CountRowsCursor::ReadLocalDays(std::int64_t firstDay, std::int64_t lastDay) {
  const std::string columns = Columns(query_.group);
  const SqlCondition kinds = FilterCondition(KindsOf(filter_), FilteredTable::DailyCounts);
  const TimeZone& zone = *filter_.zone;
  // A day or week that a change of the clocks cuts in two comes from two spans: added up here.
  std::map<std::tuple<std::int64_t, std::string, std::string, int, std::string>, std::int64_t>
      merged;
  for (const HourSpan& span : HourSpans(zone, LocalDayStartHour(zone, firstDay),
                                        LocalDayStartHour(zone, lastDay + 1))) {
    std::vector<SqlValue> params{span.shiftMs, span.firstHour, span.endHour};
    params.insert(params.end(), kinds.params.begin(), kinds.params.end());
    const auto rows = session_.Stream(
        "SELECT " + StepKey(query_.step, "local_day") + columns +
            ", SUM(count) FROM (SELECT (CAST(hour AS BIGINT) * 3600000 + ?) / 86400000 AS "
            "local_day, product, version, reason, os, count FROM hourly_counts WHERE hour >= ? "
            "AND hour < ? AND " +
            kinds.sql + ") AS hours GROUP BY 1" + columns,
        params);
    SqlRow row;
    while (rows->Next(row)) {
      CountRow one = RowOf(row, query_.group);
      merged[{one.firstDay, std::move(one.product), std::move(one.version), one.reason,
              std::move(one.os)}] += one.count;
    }
  }
  for (auto& [key, count] : merged) {
    CountRow row;
    row.firstDay = std::get<0>(key);
    row.product = std::get<1>(key);
    row.version = std::get<2>(key);
    row.reason = std::get<3>(key);
    row.os = std::get<4>(key);
    row.count = count;
    chunk_.push_back(std::move(row));
  }
}

std::unique_ptr<CountRowsCursor> ReportReader::OpenCountRows(const ReportFilter& filter,
                                                             const CountRowsQuery& query) {
  return std::make_unique<CountRowsCursor>(*session_, filter, query);
}

}  // namespace stats
