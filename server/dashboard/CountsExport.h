#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "CountRows.h"
#include "DashboardView.h"
#include "ExportFormat.h"

namespace stats {

// The aggregated exports, /export/counts.csv and /export/counts.json: the counts the page is
// drawn from, per day or week, with the page's filters (product, version, period, since, until,
// tz, os, reason) and two keys of their own:
//   by=day|week   one row per day (default) or per week, named by its Monday;
//   group=product,version,reason,os   the columns the counts are split by (default all four; an
//                 empty value: the day or week only, which is the page's chart of days).
// Each chart of the page links to the split it draws, so that a spreadsheet gets its numbers
// without adding up; any other split is the same URL with another group.
struct CountsExportChoice {
  CountRowsQuery query;
};

// The choice of a query's by and group, or why it cannot be taken (for a 400 reply: an unknown
// step or dimension is the asker's mistake, and guessing would export other numbers than asked).
std::variant<CountsExportChoice, std::string> ParseCountsChoice(std::string_view query);

// The query keys of a choice ("by=week&group=reason"), as ParseCountsChoice reads them.
std::string CountsChoiceQuery(CountStep step, const CountDimensions& group);

// The body of an export, written as its rows are read (CountRowsCursor): Head, Row for each
// row in order, then Tail. The header line and the rows: day or week (YYYY-MM-DD), then the
// chosen dimensions' columns (product, version, reason: its name, empty for a text that is none
// of the seven, os), then count.
// CSV lines end in CR LF and every text cell goes through CsvCell (quoting, the formula guard);
// JSON is one object {"by", "columns", "rows": [{...}]}, every text escaped as AppendJsonString
// does.
class CountsBody {
 public:
  CountsBody(const CountRowsQuery& query, bool csv);
  void Head(std::string& out) const;
  void Row(const CountRow& row, std::string& out);
  void Tail(std::string& out) const;

 private:
  CountRowsQuery query_;
  bool csv_;
  std::vector<std::string> names_;
  bool first_ = true;
};

// The links of one chart to its counts as CSV and JSON: the view's filters, by day, split by
// `group`. HTML, for the page.
std::string CountsExportLinks(const DashboardView& view, const CountDimensions& group);

}  // namespace stats
