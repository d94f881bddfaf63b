/*
 * Turns a filter into SQL text with placeholders, and a search text into a LIKE pattern. Each
 * placeholder is appended together with its parameter, so the two stay in step; a caller adding
 * conditions must keep that order.
 */
#include "FilterCondition.h"

#include "Reason.h"

namespace stats {

namespace {

void And(SqlCondition& condition, const std::string& sql) {
  condition.sql += condition.sql.empty() ? sql : " AND " + sql;
}

}  // namespace

SqlCondition FilterCondition(const ReportFilter& filter, FilteredTable table) {
  SqlCondition condition;
  if (filter.product) {
    And(condition, "product = ?");
    condition.params.emplace_back(*filter.product);
  }
  if (filter.sinceDay) {
    And(condition, "day >= ?");
    condition.params.emplace_back(*filter.sinceDay);
  }
  if (filter.untilDay) {
    And(condition, "day <= ?");
    condition.params.emplace_back(*filter.untilDay);
  }
  if (filter.os) {
    And(condition, "os = ?");
    condition.params.emplace_back(*filter.os);
  }
  if (filter.version) {
    And(condition, "version = ?");
    condition.params.emplace_back(*filter.version);
  }
  if (filter.reason) {
    const int reason = *filter.reason;
    switch (table) {
      case FilteredTable::Reports:
        // In SQL, "reason = ?" is never true for NULL, so this case needs IS NULL and adds no
        // parameter.
        if (reason == UnknownReason) {
          And(condition, "reason IS NULL");
        } else {
          And(condition, "reason = ?");
          condition.params.emplace_back(std::int64_t{reason});
        }
        break;
      case FilteredTable::DailyCounts:
        And(condition, "reason = ?");
        condition.params.emplace_back(std::int64_t{reason});
        break;
      case FilteredTable::TypedTexts:
        // Any other reason must match no row; "Other" needs no condition, as every row qualifies.
        if (reason != static_cast<int>(Reason::Other)) And(condition, "1 = 0");
        break;
    }
  }
  // Callers put this straight after WHERE or append " AND ...", which empty text would break.
  if (condition.sql.empty()) condition.sql = "1 = 1";
  return condition;
}

std::string LikeContaining(const std::string& text) {
  std::string pattern = "%";
  for (char c : text) {
    // For example, 5%_a becomes %5\%\_a%; empty text gives %%, which matches every non-NULL value.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

}  // namespace stats
