#pragma once

#include <vector>

#include "IngestReport.h"
#include "SqliteDatabase.h"
#include "SqliteRowsUpsert.h"

namespace stats {

// Adds a batch's reports to the hourly counts (0009_hourly_counts.sql) with statements prepared
// once on the writer's connection, inside the batch's transaction, which the caller holds. The
// connection must outlive it.
class SqliteHourlyCounts {
 public:
  explicit SqliteHourlyCounts(SqliteDatabase& db);
  void Add(const std::vector<IngestReport>& reports);

 private:
  SqliteRowsUpsert counts_, totals_, productHours_, hourTotals_;
};

}  // namespace stats
