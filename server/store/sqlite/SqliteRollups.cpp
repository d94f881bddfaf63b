/*
 * Folds a batch's daily counts into coarser sums in memory, then adds each sum to its summary
 * table with an upsert. Typed texts skip the folding: the caller announces how many rows will come
 * and passes them one by one. Both paths add to what is stored, so handing over the same batch
 * twice would count it twice.
 */
#include "SqliteRollups.h"

#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include "UtcDay.h"

namespace stats {

// The number after each column list is that list's length, and the calls that fill a row must
// follow its order. On a conflict search_key is not updated, so the first one stored stays.
SqliteRollups::SqliteRollups(SqliteDatabase& db)
    : productDays_(db, "INSERT INTO product_days (product, day, count)", 3,
                   "ON CONFLICT (product, day) DO UPDATE SET count = count + excluded.count"),
      months_(db, "INSERT INTO monthly_counts (product, month, reason, os, count)", 5,
              "ON CONFLICT (product, month, reason, os) "
              "DO UPDATE SET count = count + excluded.count"),
      versionDays_(db, "INSERT INTO version_days (product, day, version, reason, count)", 5,
                   "ON CONFLICT (product, day, version, reason) "
                   "DO UPDATE SET count = count + excluded.count"),
      textDays_(
          db, "INSERT INTO typed_text_days (product, day, text_key, count, last_id, search_key)", 6,
          "ON CONFLICT (product, day, text_key) DO UPDATE SET "
          "count = count + excluded.count, last_id = max(last_id, excluded.last_id)") {}

void SqliteRollups::AddDailyCounts(const BatchAggregates& aggregates) {
  // Keyed by views of the strings of the batch's own map, which outlives these.
  std::map<std::pair<std::string_view, std::int64_t>, std::int64_t> productDays;
  std::map<std::tuple<std::string_view, std::int64_t, int, std::string_view>, std::int64_t> months;
  std::map<std::tuple<std::string_view, std::int64_t, std::string_view, int>, std::int64_t>
      versionDays;
  for (const auto& [key, count] : aggregates.dailyCounts) {
    const auto& [product, day, reason, os, version] = key;
    productDays[{product, day}] += count;
    // Days of one month share a key here: counts of 3 and 4 on two such days give one row of 7,
    // but two rows in productDays.
    months[{product, MonthStart(day), reason, os}] += count;
    versionDays[{product, day, version, reason}] += count;
  }
  productDays_.Begin(productDays.size());
  for (const auto& [key, count] : productDays) {
    productDays_.Text(key.first).Int(key.second).Int(count).EndRow();
  }
  months_.Begin(months.size());
  for (const auto& [key, count] : months) {
    const auto& [product, month, reason, os] = key;
    months_.Text(product).Int(month).Int(reason).Text(os).Int(count).EndRow();
  }
  versionDays_.Begin(versionDays.size());
  for (const auto& [key, count] : versionDays) {
    const auto& [product, day, version, reason] = key;
    versionDays_.Text(product).Int(day).Text(version).Int(reason).Int(count).EndRow();
  }
}

void SqliteRollups::BeginTypedTexts(std::size_t rows) { textDays_.Begin(rows); }

// Rows that differ only in Windows version or version meet in one stored row: counts 2 and 5 with
// last ids 40 and 31 leave count 7 and last_id 40.
void SqliteRollups::AddTypedText(std::string_view product, std::int64_t day,
                                 std::string_view textKey, std::int64_t count, std::int64_t lastId,
                                 std::string_view searchKey) {
  textDays_.Text(product).Int(day).Blob(textKey).Int(count).Int(lastId).Text(searchKey).EndRow();
}

}  // namespace stats
