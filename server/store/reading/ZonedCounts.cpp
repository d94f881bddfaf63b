// The counts of local days in a zone other than UTC. A local day is 23 to 25 UTC hours from
// one UTC day into the next; a period is read as the UTC days from the UTC midnight nearest its
// start to the one nearest its end, as a UTC period is (the monthly and daily counts), with the
// hours between those midnights and its edges added or taken off from the hourly counts
// (SplitAtUtcDays), so that a year costs what it costs in UTC plus at most 24 hours of counts.
// The chart of days of one product reads a row per UTC day of its counts per hour of the day
// (SplitSpanAtUtcDays), and only the hours at the edges of each run of one offset per hour; that
// of every product adds the totals per hour of the period (8,760 a year) up by local day in the
// database.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CountTotalsBuilder.h"
#include "FilterCondition.h"
#include "ReportReader.h"
#include "ZonedPeriod.h"

namespace stats {

namespace {

// The condition on an hourly table for the product, OS and reason of `kinds` (the ones it
// has) and the hours from `first` to before `end` (nullopt: open).
SqlCondition HoursCondition(const ReportFilter& kinds, std::optional<std::int64_t> first,
                            std::optional<std::int64_t> end) {
  ReportFilter noDays = kinds;
  noDays.sinceDay.reset();
  noDays.untilDay.reset();
  noDays.zone.reset();
  SqlCondition where = FilterCondition(noDays, FilteredTable::DailyCounts);
  if (first) {
    where.sql += " AND hour >= ?";
    where.params.emplace_back(*first);
  }
  if (end) {
    where.sql += " AND hour < ?";
    where.params.emplace_back(*end);
  }
  return where;
}

// The condition on a table of counts per UTC day for the product, OS and reason of `kinds` and
// the days from `first` to before `end`.
SqlCondition DaysCondition(const ReportFilter& kinds, std::int64_t first, std::int64_t end) {
  ReportFilter noDays = kinds;
  noDays.sinceDay.reset();
  noDays.untilDay.reset();
  noDays.zone.reset();
  SqlCondition where = FilterCondition(noDays, FilteredTable::DailyCounts);
  where.sql += " AND day >= ? AND day < ?";
  where.params.emplace_back(first);
  where.params.emplace_back(end);
  return where;
}

// `table` with its counts negative, under the same column names, for the hours that a period
// takes off the whole UTC days it is read as. Both databases fold the subquery into the query
// that reads it, so the same indexes serve.
std::string Subtracted(const std::string& table) {
  const std::string columns = table == "hourly_counts"   ? "product, hour, reason, os, version"
                              : table == "hourly_totals" ? "hour, reason, os"
                                                         : "product, hour";
  return "(SELECT " + columns + ", -count AS count FROM " + table + ") AS subtracted";
}

}  // namespace

ReportFilter ReportReader::UtcDaysOf(const ReportFilter& filter, const UtcDaySplit& split) {
  ReportFilter days = filter;
  days.zone.reset();
  days.sinceDay = split.firstDay;
  days.untilDay = split.lastDay;
  return days;
}

// The edge hours of `split` for `kinds`: the hourly counts of its product, or without one their
// totals over every product; the hours to take off read as negative counts.
std::vector<ReportReader::CountPart> ReportReader::HourParts(const ReportFilter& kinds,
                                                             const UtcDaySplit& split) {
  std::vector<CountPart> parts;
  for (const HourRange& hours : split.hours) {
    const std::string table = kinds.product || kinds.version ? "hourly_counts" : "hourly_totals";
    parts.emplace_back(hours.sign > 0 ? table : Subtracted(table),
                       HoursCondition(kinds, hours.first, hours.end));
  }
  return parts;
}

CountTotals ReportReader::TotalsInZone(const ReportFilter& filter) {
  const TimeZone& zone = *filter.zone;
  const HourPeriod period = FilterHours(filter);
  const UtcDaySplit split = SplitAtUtcDays(period);
  CountTotalsBuilder builder(filter);
  const SqlCondition named = NamedSystems(filter);
  // As in Totals: product and period to the database, OS and reason applied while adding up;
  // the counts of each reason and OS are netted over the parts first, since the hours taken off
  // the whole days read as negative counts.
  const auto partsOf = [&](const ReportFilter& kinds) {
    std::vector<CountPart> parts;
    if (split.hasDays) parts = CountParts(UtcDaysOf(kinds, split));
    for (CountPart& part : HourParts(kinds, split)) parts.push_back(std::move(part));
    return parts;
  };
  std::map<std::pair<int, std::optional<std::string>>, std::int64_t> net;
  for (const CountPart& part : partsOf(PeriodOf(filter))) {
    ForEachReasonOs(named, part, [&](int reason, std::optional<std::string> os, std::int64_t n) {
      net[{reason, std::move(os)}] += n;
    });
  }
  for (const auto& [kind, count] : net) {
    if (count > 0) builder.AddReasonOs(kind.first, kind.second, count);
  }
  if (!filter.os) builder.SetOtherSystems(CountOtherSystemsNet(partsOf(KindsOf(filter)), named));
  // The chart, per run of hours of one offset (HourSpans: three a year where the clocks change):
  // for one product the whole UTC days of the run from its day's hours in a row (day_hours by
  // kind where an OS, a reason or a version is chosen, product_day_hours otherwise), split
  // between each day and its neighbour in the program, and the run's edge hours added up by
  // local day in the database, as every product's hours are. An open period takes its bounds
  // from the hours that have reports.
  std::optional<std::int64_t> first = period.startHour, end = period.endHour;
  if (!first || !end) {
    // The totals per hour know no versions: the bounds are the product's.
    ReportFilter bounding = PeriodOf(filter);
    bounding.version.reset();
    const SqlCondition product = HoursCondition(bounding, std::nullopt, std::nullopt);
    const SqlRow bounds = session_
                              ->Query(std::string("SELECT MIN(hour), MAX(hour) FROM ") +
                                          (filter.product ? "product_hours" : "hour_totals") +
                                          " WHERE " + product.sql,
                                      product.params)
                              .at(0);
    if (bounds.IsNull(0)) return builder.Finish();
    if (!first) first = bounds.Int(0);
    if (!end) end = bounds.Int(1) + 1;
  }
  const bool kindChosen = KindChosen(filter);
  const ReportFilter& kinds = kindChosen ? filter : PeriodOf(filter);
  const bool oneProduct = filter.product || filter.version;
  const std::string hourTable = kindChosen ? (oneProduct ? "hourly_counts" : "hourly_totals")
                                           : (filter.product ? "product_hours" : "hour_totals");
  const auto addHours = [&](const HourSpan& hours) {
    const SqlCondition where = HoursCondition(kinds, hours.firstHour, hours.endHour);
    std::vector<SqlValue> params{hours.shiftMs};
    params.insert(params.end(), where.params.begin(), where.params.end());
    const auto rows = session_->Stream(
        "SELECT (CAST(hour AS BIGINT) * 3600000 + ?) / 86400000 AS local_day, SUM(count) FROM " +
            hourTable + " WHERE " + where.sql + " GROUP BY local_day",
        params);
    SqlRow row;
    while (rows->Next(row)) builder.AddDay(row.Int(0), row.Int(1));
  };
  for (const HourSpan& span : HourSpans(zone, *first, *end)) {
    // Every product's chart keeps to the totals per hour (hour_totals, hourly_totals), which
    // its zoned page reads at about 1.2 times the UTC page's time: too little a gain for more
    // rows of days to keep at every batch.
    if (!oneProduct) {
      addHours(span);
      continue;
    }
    const SpanDays days = SplitSpanAtUtcDays(span);
    for (const HourSpan& edge : days.edges) addHours(edge);
    if (days.firstDay == days.endDay) continue;
    std::string moved;
    for (int hour = days.firstMoved; hour < days.endMoved; ++hour) {
      moved += (moved.empty() ? "h" : " + h") + std::to_string(hour);
    }
    if (moved.empty()) moved = "0";
    const SqlCondition where = DaysCondition(kinds, days.firstDay, days.endDay);
    const auto rows = session_->Stream(
        kindChosen ? "SELECT day, SUM(count), SUM(" + moved + ") FROM day_hours WHERE " +
                         where.sql + " GROUP BY day"
                   : "SELECT day, count, " + moved + " FROM product_day_hours WHERE " + where.sql,
        where.params);
    SqlRow row;
    while (rows->Next(row)) {
      const std::int64_t day = row.Int(0), count = row.Int(1), movedCount = row.Int(2);
      if (count > movedCount) builder.AddDay(day, count - movedCount);
      if (movedCount > 0) builder.AddDay(day + days.movedTo, movedCount);
    }
  }
  return builder.Finish();
}

// CountsOf for local days: the whole UTC days inside as CountsOf reads them, the edge hours
// from the hourly counts (per product and hour unless an OS, a reason or a version is chosen).
SqlCondition ReportReader::CountsInZone(const ReportFilter& filter, const SqlCondition& extra) {
  const UtcDaySplit split = SplitAtUtcDays(FilterHours(filter));
  SqlCondition query;
  if (split.hasDays) query = CountsOf(UtcDaysOf(filter, split), extra);
  const bool kindChosen = KindChosen(filter);
  const std::string table = kindChosen ? "hourly_counts" : "product_hours";
  for (const HourRange& hours : split.hours) {
    const SqlCondition where = HoursCondition(filter, hours.first, hours.end);
    if (!query.sql.empty()) query.sql += " UNION ALL ";
    query.sql += "SELECT product, count FROM " + (hours.sign > 0 ? table : Subtracted(table)) +
                 " WHERE " + where.sql + extra.sql;
    query.params.insert(query.params.end(), where.params.begin(), where.params.end());
    query.params.insert(query.params.end(), extra.params.begin(), extra.params.end());
  }
  if (query.sql.empty()) query.sql = "SELECT product, count FROM product_days WHERE 1 = 0";
  return query;
}

// How many distinct OS values outside `named` the parts hold with reports left once the hours
// taken off are: the database nets each value's counts over the parts.
std::int64_t ReportReader::CountOtherSystemsNet(const std::vector<CountPart>& parts,
                                                const SqlCondition& named) {
  if (parts.empty()) return 0;
  std::string sql;
  std::vector<SqlValue> params;
  for (const auto& [table, where] : parts) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += "SELECT os, count FROM " + table + " WHERE " + where.sql + " AND os NOT IN (" +
           named.sql + ")";
    params.insert(params.end(), where.params.begin(), where.params.end());
    params.insert(params.end(), named.params.begin(), named.params.end());
  }
  return session_
      ->Query("SELECT COUNT(*) FROM (SELECT os FROM (" + sql +
                  ") AS kinds GROUP BY os HAVING SUM(count) > 0) AS other_systems",
              params)
      .at(0)
      .Int(0);
}

}  // namespace stats
