// The aggregated exports' rows. In UTC they are the daily counts grouped in the database by the
// chosen dimensions; in another zone the hourly counts, each hour's local day computed in the
// database for each stretch of hours with one offset (HourSpans), so that a year is one or two
// queries whatever the number of hours. Either way the database returns at most limit + 1
// rows, which is what bounds an export's memory and time.
#include <map>
#include <tuple>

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

}  // namespace

std::int64_t WeekStart(std::int64_t day) {
  const std::int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
  return day - sinceMonday;
}

CountRowsPage ReportReader::CountRows(const ReportFilter& filter, const CountRowsQuery& query) {
  const std::string columns = Columns(query.group);
  const std::string groupBy = " GROUP BY 1" + columns + " ORDER BY 1" + columns + " LIMIT ?";
  const auto limit = static_cast<std::int64_t>(query.limit) + 1;
  CountRowsPage page;
  if (!InZone(filter)) {
    ReportFilter utc = filter;
    utc.zone.reset();
    SqlCondition where = FilterCondition(utc, FilteredTable::DailyCounts);
    where.params.emplace_back(limit);
    const auto rows =
        session_->Stream("SELECT " + StepKey(query.step, "day") + columns +
                             ", SUM(count) FROM daily_counts WHERE " + where.sql + groupBy,
                         where.params);
    SqlRow row;
    while (rows->Next(row)) page.rows.push_back(RowOf(row, query.group));
  } else {
    const HourPeriod period = FilterHours(filter);
    std::optional<std::int64_t> first = period.startHour, end = period.endHour;
    ReportFilter kinds = filter;
    kinds.sinceDay.reset();
    kinds.untilDay.reset();
    kinds.zone.reset();
    const SqlCondition kindsWhere = FilterCondition(kinds, FilteredTable::DailyCounts);
    if (!first || !end) {
      ReportFilter product;
      product.product = filter.product;
      const SqlCondition where = FilterCondition(product, FilteredTable::DailyCounts);
      const SqlRow bounds = session_
                                ->Query(std::string("SELECT MIN(hour), MAX(hour) FROM ") +
                                            (filter.product ? "product_hours" : "hour_totals") +
                                            " WHERE " + where.sql,
                                        where.params)
                                .at(0);
      if (bounds.IsNull(0)) return page;
      if (!first) first = bounds.Int(0);
      if (!end) end = bounds.Int(1) + 1;
    }
    // A week that a change of the clocks cuts in two comes from two spans: added up here.
    std::map<std::tuple<std::int64_t, std::string, std::string, int, std::string>, std::int64_t>
        merged;
    for (const HourSpan& span : HourSpans(*filter.zone, *first, *end)) {
      std::vector<SqlValue> params{span.shiftMs, span.firstHour, span.endHour};
      params.insert(params.end(), kindsWhere.params.begin(), kindsWhere.params.end());
      params.emplace_back(limit);
      const auto rows = session_->Stream(
          "SELECT " + StepKey(query.step, "local_day") + columns +
              ", SUM(count) FROM (SELECT (CAST(hour AS BIGINT) * 3600000 + ?) / 86400000 AS "
              "local_day, product, version, reason, os, count FROM hourly_counts WHERE hour >= ? "
              "AND "
              "hour < ? AND " +
              kindsWhere.sql + ") AS hours" + groupBy,
          params);
      SqlRow row;
      while (rows->Next(row)) {
        CountRow one = RowOf(row, query.group);
        merged[{one.firstDay, std::move(one.product), std::move(one.version), one.reason,
                std::move(one.os)}] += one.count;
      }
      if (merged.size() > query.limit) break;
    }
    for (auto& [key, count] : merged) {
      CountRow row;
      row.firstDay = std::get<0>(key);
      row.product = std::get<1>(key);
      row.version = std::get<2>(key);
      row.reason = std::get<3>(key);
      row.os = std::get<4>(key);
      row.count = count;
      page.rows.push_back(std::move(row));
    }
  }
  if (page.rows.size() > query.limit) {
    page.rows.clear();
    page.cut = true;
  }
  return page;
}

}  // namespace stats
