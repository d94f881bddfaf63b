/*
 * Folds a batch of reports into four tables of hourly counts, from the most detailed key down to
 * the hour alone. AggregateHours first sums the batch in memory, then each upsert is told its
 * number of rows and fed them one by one. The counts are added to those stored, so adding the same
 * batch twice counts it twice.
 */
#include "SqliteHourlyCounts.h"

#include "HourlyAggregates.h"

namespace stats {

// Each number is the count of columns in its INSERT. With 5 stored, a row bringing 3 leaves 8.
SqliteHourlyCounts::SqliteHourlyCounts(SqliteDatabase& db)
    : counts_(db, "INSERT INTO hourly_counts (product, hour, reason, os, version, count)", 6,
              "ON CONFLICT (product, hour, reason, os, version) "
              "DO UPDATE SET count = count + excluded.count"),
      totals_(db, "INSERT INTO hourly_totals (hour, reason, os, count)", 4,
              "ON CONFLICT (hour, reason, os) DO UPDATE SET count = count + excluded.count"),
      productHours_(db, "INSERT INTO product_hours (product, hour, count)", 3,
                    "ON CONFLICT (product, hour) DO UPDATE SET count = count + excluded.count"),
      hourTotals_(db, "INSERT INTO hour_totals (hour, count)", 2,
                  "ON CONFLICT (hour) DO UPDATE SET count = count + excluded.count") {}

void SqliteHourlyCounts::Add(const std::vector<IngestReport>& reports) {
  const HourlyAggregates aggregates = AggregateHours(reports);
  counts_.Begin(aggregates.counts.size());
  for (const auto& [key, count] : aggregates.counts) {
    // Values must be chained in the column order of the INSERT in the constructor.
    const auto& [product, hour, reason, os, version] = key;
    counts_.Text(product).Int(hour).Int(reason).Text(os).Text(version).Int(count).EndRow();
  }
  totals_.Begin(aggregates.totals.size());
  for (const auto& [key, count] : aggregates.totals) {
    const auto& [hour, reason, os] = key;
    totals_.Int(hour).Int(reason).Text(os).Int(count).EndRow();
  }
  productHours_.Begin(aggregates.productHours.size());
  for (const auto& [key, count] : aggregates.productHours) {
    productHours_.Text(key.first).Int(key.second).Int(count).EndRow();
  }
  hourTotals_.Begin(aggregates.hourTotals.size());
  for (const auto& [hour, count] : aggregates.hourTotals) {
    hourTotals_.Int(hour).Int(count).EndRow();
  }
}

}  // namespace stats
