#include "SqliteRollups.h"

#include <map>
#include <string_view>
#include <tuple>
#include <utility>

namespace stats {

SqliteRollups::SqliteRollups(SqliteDatabase& db)
    : upsertProductDay_(db,
                        "INSERT INTO product_days (product, day, count) VALUES (?, ?, ?) "
                        "ON CONFLICT (product, day) DO UPDATE SET count = count + excluded.count"),
      upsertMonth_(db,
                   "INSERT INTO monthly_counts (product, month, reason, os, count) "
                   "VALUES (?1, ?2 - CAST(strftime('%d', ?2 * 86400, 'unixepoch') AS INTEGER) + "
                   "1, ?3, ?4, ?5) ON CONFLICT (product, month, reason, os) "
                   "DO UPDATE SET count = count + excluded.count"),
      upsertVersionDay_(db,
                        "INSERT INTO version_days (product, day, version, reason, count) "
                        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (product, day, version, reason) "
                        "DO UPDATE SET count = count + excluded.count"),
      upsertTextDay_(db,
                     "INSERT INTO typed_text_days (product, day, text_key, count, last_id, "
                     "search_key) VALUES (?, ?, ?, ?, ?, ?) "
                     "ON CONFLICT (product, day, text_key) DO UPDATE SET "
                     "count = count + excluded.count, last_id = max(last_id, excluded.last_id)") {}

void SqliteRollups::AddDailyCounts(const BatchAggregates& aggregates) {
  // Keyed by views of the strings of the batch's own map, which outlives these.
  std::map<std::pair<std::string_view, std::int64_t>, std::int64_t> productDays;
  // The months by day: the statement takes the day to its month, and a batch holds one or two
  // days, so that two days of one month in a batch are two upserts of one row, which add up.
  std::map<std::tuple<std::string_view, std::int64_t, int, std::string_view>, std::int64_t> months;
  std::map<std::tuple<std::string_view, std::int64_t, std::string_view, int>, std::int64_t>
      versionDays;
  for (const auto& [key, count] : aggregates.dailyCounts) {
    const auto& [product, day, reason, os, version] = key;
    productDays[{product, day}] += count;
    months[{product, day, reason, os}] += count;
    versionDays[{product, day, version, reason}] += count;
  }
  for (const auto& [key, count] : productDays) {
    upsertProductDay_.BindText(1, key.first);
    upsertProductDay_.BindInt(2, key.second);
    upsertProductDay_.BindInt(3, count);
    upsertProductDay_.Run();
  }
  for (const auto& [key, count] : months) {
    upsertMonth_.BindText(1, std::get<0>(key));
    upsertMonth_.BindInt(2, std::get<1>(key));
    upsertMonth_.BindInt(3, std::get<2>(key));
    upsertMonth_.BindText(4, std::get<3>(key));
    upsertMonth_.BindInt(5, count);
    upsertMonth_.Run();
  }
  for (const auto& [key, count] : versionDays) {
    upsertVersionDay_.BindText(1, std::get<0>(key));
    upsertVersionDay_.BindInt(2, std::get<1>(key));
    upsertVersionDay_.BindText(3, std::get<2>(key));
    upsertVersionDay_.BindInt(4, std::get<3>(key));
    upsertVersionDay_.BindInt(5, count);
    upsertVersionDay_.Run();
  }
}

void SqliteRollups::AddTypedText(std::string_view product, std::int64_t day,
                                 std::string_view textKey, std::int64_t count, std::int64_t lastId,
                                 std::string_view searchKey) {
  upsertTextDay_.BindText(1, product);
  upsertTextDay_.BindInt(2, day);
  upsertTextDay_.BindBlob(3, textKey);
  upsertTextDay_.BindInt(4, count);
  upsertTextDay_.BindInt(5, lastId);
  upsertTextDay_.BindText(6, searchKey);
  upsertTextDay_.Run();
}

}  // namespace stats
