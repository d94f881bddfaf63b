#pragma once

#include <vector>

#include "ReportReader.h"

namespace stats::testing {

// Every row of the filter's counts export, read through the cursor to its end.
inline std::vector<CountRow> AllCountRows(ReportReader& reader, const ReportFilter& filter,
                                          const CountRowsQuery& query) {
  std::vector<CountRow> rows;
  const auto cursor = reader.OpenCountRows(filter, query);
  CountRow row;
  while (cursor->Next(row)) rows.push_back(row);
  return rows;
}

}  // namespace stats::testing
