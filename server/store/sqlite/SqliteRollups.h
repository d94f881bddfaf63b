#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BatchAggregates.h"
#include "SqliteDatabase.h"
#include "SqliteRowsUpsert.h"

namespace stats {

// Adds to the sums of daily_counts and typed_texts that the readers read instead (product_days,
// monthly_counts, version_days and typed_text_days, 0015_rollups_from_batch_sums.sql), with
// statements prepared once on the writer's connection, inside the transaction of the batch or
// redecode that the caller holds. What the daily counts of a batch add up to is summed here
// first, so that a product's day is one row a batch rather than one for each of its reasons,
// Windows versions and versions. The connection must outlive it.
class SqliteRollups {
 public:
  explicit SqliteRollups(SqliteDatabase& db);
  // product_days, monthly_counts and version_days from the batch's daily counts.
  void AddDailyCounts(const BatchAggregates& aggregates);
  // Before `rows` calls of AddTypedText: one typed_texts row's addition each (its count and
  // newest report) to its day's row over the Windows versions.
  void BeginTypedTexts(std::size_t rows);
  void AddTypedText(std::string_view product, std::int64_t day, std::string_view textKey,
                    std::int64_t count, std::int64_t lastId, std::string_view searchKey);

 private:
  SqliteRowsUpsert productDays_, months_, versionDays_, textDays_;
};

}  // namespace stats
