#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "FilterCondition.h"
#include "ReportReader.h"
#include "SearchKey.h"

namespace stats {

// The ranking is grouped here rather than by the database: the grouping key is the stored
// search key with its blanks and trailing marks trimmed (TrimmedForGrouping, a few byte steps),
// so no key of its own is stored, and grouping in SQL by such a key cost as much as reading the
// rows (docs/server-benchmarks.md, section 13). What is read is a row per product, day and text
// (typed_text_days) unless a Windows version or a product version is chosen, which only
// typed_texts tells apart.
CommonTextPage ReportReader::CommonTexts(const ReportFilter& filter, const CommonTextQuery& query) {
  SqlCondition where = FilterCondition(filter, FilteredTable::TypedTexts);
  if (!query.search.empty()) {
    where.sql += " AND search_key LIKE ? ESCAPE '\\'";
    where.params.emplace_back(LikeContaining(SearchKey(query.search)));
  }
  CommonTextTally tally;
  {
    // Newest day first (the tally takes whole days; their rows in any order), one row more
    // than the budget, so that the tally knows when it cuts the period.
    const auto rows = session_->Stream(
        "SELECT day, substr(search_key, 1, " + std::to_string(CommonTextKeyCharacters) +
            "), count, last_id FROM " +
            (filter.os || filter.version ? "typed_texts" : "typed_text_days") + " WHERE " +
            where.sql + " ORDER BY day DESC LIMIT " + std::to_string(CommonTextRows + 1),
        where.params);
    SqlRow row;
    while (rows->Next(row)) {
      if (!tally.Add(row.Int(0), row.Text(1), row.Int(2), row.Int(3))) break;
    }
  }
  CommonTextPage page = tally.Finish(query.after, std::clamp(query.limit, 1, 1000));
  if (page.rows.empty()) return page;
  // The texts of the page's newest reports, by their ids.
  std::string ids;
  std::vector<SqlValue> params;
  for (const CommonText& text : page.rows) {
    ids += ids.empty() ? "?" : ", ?";
    params.emplace_back(text.newestId);
  }
  std::unordered_map<std::int64_t, std::string> texts;
  for (const SqlRow& row : session_->Query(
           "SELECT id, typed_text FROM report_texts WHERE id IN (" + ids + ")", params)) {
    texts[row.Int(0)] = row.IsNull(1) ? std::string() : row.Text(1);
  }
  for (CommonText& text : page.rows) text.text = texts[text.newestId];
  return page;
}

}  // namespace stats
