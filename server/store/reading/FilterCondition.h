#pragma once

#include <string>
#include <vector>

#include "ReportFilter.h"
#include "SqlSession.h"

namespace stats {

// The tables a filter applies to; they keep "none of the seven reasons" differently.
enum class FilteredTable {
  Reports,      // reason NULL
  DailyCounts,  // reason -1
  TypedTexts,   // no reason column: only "Other" has typed texts
};

// A SQL condition (never empty: "1 = 1" for no filter) and its parameters, in order.
struct SqlCondition {
  std::string sql;
  std::vector<SqlValue> params;
};

// The filter as a condition on `table`'s columns product, day, os, reason and version (the last
// only when the filter has a version: the coarser sums have no version column).
SqlCondition FilterCondition(const ReportFilter& filter, FilteredTable table);

// `text` for a LIKE pattern with ESCAPE '\': its %, _ and \ match only themselves.
std::string LikeContaining(const std::string& text);

}  // namespace stats
