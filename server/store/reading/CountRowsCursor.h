#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CountRows.h"
#include "ReportFilter.h"
#include "SqlSession.h"

namespace stats {

// The counts of a filter per day or week (CountRows.h), one row after the other, by day or week,
// then product, version, reason and OS. It reads them a calendar week of the period at a time
// (Monday to Sunday, the first and last cut at the period's ends), each week with queries of its
// own that end before the week's first row is handed out: what it holds is one week's rows
// whatever the period, and a slow consumer pins no snapshot of the database. The counts of a week
// are whole either way (a week is never split between two reads), so the rows are those of one
// query over the period. It belongs to the session it reads through, which must outlive it and
// runs nothing else meanwhile. Throws std::runtime_error when the database fails.
class CountRowsCursor {
 public:
  CountRowsCursor(SqlSession& session, const ReportFilter& filter, const CountRowsQuery& query);
  CountRowsCursor(const CountRowsCursor&) = delete;
  CountRowsCursor& operator=(const CountRowsCursor&) = delete;

  // Fills `row` with the next one; false after the last.
  bool Next(CountRow& row);

 private:
  void Fill();
  void ReadUtcDays(std::int64_t firstDay, std::int64_t lastDay);
  void ReadLocalDays(std::int64_t firstDay, std::int64_t lastDay);

  SqlSession& session_;
  const ReportFilter filter_;
  const CountRowsQuery query_;
  // The days (of the filter's zone) still to read, both included; nullopt when none are.
  std::optional<std::int64_t> nextDay_;
  std::int64_t lastDay_ = 0;
  std::vector<CountRow> chunk_;
  std::size_t next_ = 0;
};

}  // namespace stats
