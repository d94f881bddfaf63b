#include "SqliteHourlyCounts.h"

#include "HourlyAggregates.h"

namespace stats {

SqliteHourlyCounts::SqliteHourlyCounts(SqliteDatabase& db)
    : upsertCount_(db,
                   "INSERT INTO hourly_counts (product, hour, reason, os, version, count) "
                   "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (product, hour, reason, os, version) "
                   "DO UPDATE SET count = count + excluded.count"),
      upsertTotal_(db,
                   "INSERT INTO hourly_totals (hour, reason, os, count) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (hour, reason, os) DO UPDATE SET count = count + excluded.count"),
      upsertProductHour_(db,
                         "INSERT INTO product_hours (product, hour, count) VALUES (?, ?, ?) "
                         "ON CONFLICT (product, hour) DO UPDATE SET count = count + "
                         "excluded.count"),
      upsertHourTotal_(db,
                       "INSERT INTO hour_totals (hour, count) VALUES (?, ?) "
                       "ON CONFLICT (hour) DO UPDATE SET count = count + excluded.count") {}

void SqliteHourlyCounts::Add(const std::vector<IngestReport>& reports) {
  const HourlyAggregates aggregates = AggregateHours(reports);
  for (const auto& [key, count] : aggregates.counts) {
    upsertCount_.BindText(1, std::get<0>(key));
    upsertCount_.BindInt(2, std::get<1>(key));
    upsertCount_.BindInt(3, std::get<2>(key));
    upsertCount_.BindText(4, std::get<3>(key));
    upsertCount_.BindText(5, std::get<4>(key));
    upsertCount_.BindInt(6, count);
    upsertCount_.Run();
  }
  for (const auto& [key, count] : aggregates.totals) {
    upsertTotal_.BindInt(1, std::get<0>(key));
    upsertTotal_.BindInt(2, std::get<1>(key));
    upsertTotal_.BindText(3, std::get<2>(key));
    upsertTotal_.BindInt(4, count);
    upsertTotal_.Run();
  }
  for (const auto& [key, count] : aggregates.productHours) {
    upsertProductHour_.BindText(1, key.first);
    upsertProductHour_.BindInt(2, key.second);
    upsertProductHour_.BindInt(3, count);
    upsertProductHour_.Run();
  }
  for (const auto& [hour, count] : aggregates.hourTotals) {
    upsertHourTotal_.BindInt(1, hour);
    upsertHourTotal_.BindInt(2, count);
    upsertHourTotal_.Run();
  }
}

}  // namespace stats
