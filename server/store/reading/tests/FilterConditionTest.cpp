/*
 * Checks the SQL text and the number of bound values that a filter turns into, without a database.
 */
#include <gtest/gtest.h>

#include "FilterCondition.h"

namespace stats {
namespace {

TEST(LikeContainingTest, WildcardsMatchOnlyThemselves) {
  // Backslashes are doubled in the literals: "%100\\%%" is the pattern %100\%%, whose middle
  // percent sign is escaped and whose last is a wildcard.
  const struct {
    const char* text;
    const char* pattern;
  } rows[] = {
      {"", "%%"},         {"slow", "%slow%"},         {"100%", "%100\\%%"},
      {"a_b", "%a\\_b%"}, {"C:\\dir", "%C:\\\\dir%"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LikeContaining(row.text), row.pattern);
  }
}

TEST(FilterConditionTest, EachTableKeepsTheUnknownReasonItsWay) {
  // Typed texts match reason 6 wholly and reason 2 not at all, through constant conditions that
  // bind nothing.
  const struct {
    FilteredTable table;
    int reason;
    const char* sql;
    std::size_t params;
  } rows[] = {
      {FilteredTable::Reports, UnknownReason, "reason IS NULL", 0},
      {FilteredTable::Reports, 2, "reason = ?", 1},
      {FilteredTable::DailyCounts, UnknownReason, "reason = ?", 1},
      {FilteredTable::TypedTexts, 6, "1 = 1", 0},
      {FilteredTable::TypedTexts, 2, "1 = 0", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sql);
    ReportFilter filter;
    filter.reason = row.reason;
    const SqlCondition condition = FilterCondition(filter, row.table);
    EXPECT_EQ(condition.sql, row.sql);
    EXPECT_EQ(condition.params.size(), row.params);
  }
}

}  // namespace
}  // namespace stats
