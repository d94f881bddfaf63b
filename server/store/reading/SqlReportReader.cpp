#include "SqlReportReader.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CountTotalsBuilder.h"
#include "DatabaseUri.h"
#include "FilterCondition.h"
#include "MonthRanges.h"

namespace stats {

namespace {

// Reads the reports in chunks of ChunkRows, each with a query (and so a read transaction, a
// snapshot) of its own that ends before the first row of the chunk is handed out, continuing
// after the last (day, id) on the indexes. A reader that takes its time (a slow export client)
// thus holds no snapshot while it waits, and SQLite's log can be checkpointed and shrink under
// it. Reports stored meanwhile with a later (day, id) are read too when their turn comes; the
// export is not one instant's picture, but it holds each report once.
class SqlReportCursor : public ReportCursor {
 public:
  // At most this many rows a chunk: a chunk of the longest reports (about 400 KB of texts each)
  // stays near 100 MB, one of common ones near 50 KB.
  static constexpr int ChunkRows = 256;

  SqlReportCursor(SqlSession& session, SqlCondition where)
      : session_(session), where_(std::move(where)) {}

  bool Next(StoredReport& report) override {
    if (next_ == chunk_.size()) {
      if (done_) return false;
      Fill();
      if (chunk_.empty()) return false;
    }
    const SqlRow& row = chunk_[next_++];
    report.id = row.Int(0);
    report.receivedAtMs = row.Int(1);
    report.day = row.Int(2);
    report.product = row.Text(3);
    report.reason = row.IsNull(4) ? std::nullopt : std::optional<int>(static_cast<int>(row.Int(4)));
    report.reasonText = row.Text(5);
    report.typedText = row.values[6];
    report.os = row.Text(7);
    return true;
  }

 private:
  // The next chunk: the rest of the last chunk's day, then the days after it. Two queries
  // rather than one on "(day, id) after the last", because only "day = ? AND id > ?" enters the
  // (day, id) and (product, day, id) indexes at the last id; the other forms step over every
  // report of that day read before, which makes a day of a million reports cost its square.
  void Fill() {
    chunk_.clear();
    next_ = 0;
    if (!last_) {
      Read("", {}, "day, id", ChunkRows);
    } else {
      Read(" AND day = ? AND id > ?", {last_->first, last_->second}, "id", ChunkRows);
      const std::size_t got = chunk_.size();
      if (got < static_cast<std::size_t>(ChunkRows)) {
        Read(" AND day > ?", {last_->first}, "day, id", ChunkRows - static_cast<int>(got));
      }
    }
    done_ = chunk_.size() < static_cast<std::size_t>(ChunkRows);
    if (!chunk_.empty()) last_ = std::make_pair(chunk_.back().Int(2), chunk_.back().Int(0));
  }

  // Appends up to `limit` rows of the filter and `more`, in the order `orderBy`.
  void Read(const std::string& more, const std::vector<std::int64_t>& params,
            const std::string& orderBy, int limit) {
    SqlCondition where = where_;
    where.sql += more;
    for (const std::int64_t param : params) where.params.emplace_back(param);
    std::vector<SqlRow> rows = session_.Query(
        "SELECT id, received_at, day, product, reason, reason_text, typed_text, os "
        "FROM report_texts WHERE " +
            where.sql + " ORDER BY " + orderBy + " LIMIT " + std::to_string(limit),
        where.params);
    for (SqlRow& row : rows) chunk_.push_back(std::move(row));
  }

  SqlSession& session_;
  const SqlCondition where_;
  std::vector<SqlRow> chunk_;
  std::size_t next_ = 0;
  bool done_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> last_;  // (day, id) of the last row read
};

class SqlReportReader : public ReportReader {
 public:
  explicit SqlReportReader(std::unique_ptr<SqlSession> session) : session_(std::move(session)) {}

  std::unique_ptr<ReportCursor> OpenReports(const ReportFilter& filter) override {
    return std::make_unique<SqlReportCursor>(*session_,
                                             FilterCondition(filter, FilteredTable::Reports));
  }

  std::int64_t CountReports(const ReportFilter& filter) override { return Sum(filter); }

  std::vector<ProductTotal> ProductTotals(const ReportFilter& filter) override {
    ReportFilter all = filter;
    all.product.reset();
    std::vector<ProductTotal> totals;
    for (const auto& [product, count] : TotalsByProduct(all)) {
      totals.push_back(ProductTotal{product, count, std::nullopt});
    }
    if (all.sinceDay) {
      const std::int64_t until = all.untilDay.value_or(*all.sinceDay);
      const std::int64_t length = std::max<std::int64_t>(1, until - *all.sinceDay + 1);
      ReportFilter before = all;
      before.untilDay = *all.sinceDay - 1;
      before.sinceDay = *all.sinceDay - length;
      std::map<std::string, std::int64_t> previous;
      for (auto& [product, count] : TotalsByProduct(before)) previous[product] = count;
      for (ProductTotal& total : totals) {
        const auto found = previous.find(total.product);
        total.previousTotal = found == previous.end() ? 0 : found->second;
      }
    }
    return totals;
  }

  CountTotals Totals(const ReportFilter& filter) override {
    // Only product and period go to the database: with a product they are a range of a primary
    // key, and the OS and reason are applied while adding up, on the same rows. The whole
    // calendar months of the period come from the monthly counts, only the days around them
    // from the daily ones, so that a longer period costs months, not days times kinds.
    CountTotalsBuilder builder(filter);
    SqlRow row;
    const auto addReasonOs = [&](const std::string& sql, const std::vector<SqlValue>& params) {
      const auto rows = session_->Stream(sql, params);
      while (rows->Next(row)) {
        builder.AddReasonOs(static_cast<int>(row.Int(0)), row.Text(1), row.Int(2));
      }
    };
    const MonthSplit split = SplitByMonths(filter.sinceDay, filter.untilDay);
    for (const DayRange& days : split.days) {
      ReportFilter range;
      range.product = filter.product;
      range.sinceDay = days.first;
      range.untilDay = days.last;
      const SqlCondition where = FilterCondition(range, FilteredTable::DailyCounts);
      addReasonOs("SELECT reason, os, count FROM daily_counts WHERE " + where.sql, where.params);
    }
    if (split.hasMonths) {
      const SqlCondition where = MonthsCondition(PeriodOf(filter), split);
      addReasonOs("SELECT reason, os, count FROM monthly_counts WHERE " + where.sql, where.params);
    }
    // The chart of days: a row a day from the totals per day, unless an OS or a reason is
    // chosen, which only the daily counts tell apart.
    const bool kindChosen = filter.os || filter.reason;
    const SqlCondition where =
        FilterCondition(kindChosen ? filter : PeriodOf(filter), FilteredTable::DailyCounts);
    const auto rows = session_->Stream(
        kindChosen ? "SELECT day, SUM(count) FROM daily_counts WHERE " + where.sql + " GROUP BY day"
                   : "SELECT day, count FROM product_days WHERE " + where.sql,
        where.params);
    while (rows->Next(row)) builder.AddDay(row.Int(0), row.Int(1));
    return builder.Finish();
  }

  TypedTextPage TypedTexts(const ReportFilter& filter, const TypedTextQuery& query) override {
    // A page after a cursor ends on the cursor's day at the latest: as the range's end, that
    // day is where the index is entered, whereas SQLite enters at the period's end for the row
    // value comparison alone and steps over every text of the pages before.
    ReportFilter bounded = filter;
    if (query.after) {
      bounded.untilDay = std::min(filter.untilDay.value_or(query.after->day), query.after->day);
    }
    SqlCondition where = FilterCondition(bounded, FilteredTable::TypedTexts);
    if (!query.search.empty()) {
      where.sql += " AND text {LIKE} ? ESCAPE '\\'";
      where.params.emplace_back(LikeContaining(query.search));
    }
    if (query.after) {
      // A row value comparison, so that both backends continue on the index from the cursor
      // instead of counting past the pages before it.
      where.sql += " AND (day, last_id) < (?, ?)";
      where.params.emplace_back(query.after->day);
      where.params.emplace_back(query.after->lastId);
    }
    const int limit = std::clamp(query.limit, 1, 1000);
    const auto rows = session_->Query(
        "SELECT product, day, os, text, count, last_id FROM typed_text_rows WHERE " + where.sql +
            " ORDER BY day DESC, last_id DESC LIMIT " + std::to_string(limit + 1),
        where.params);
    TypedTextPage page;
    for (const SqlRow& row : rows) {
      if (page.rows.size() == static_cast<std::size_t>(limit)) {
        const TypedText& last = page.rows.back();
        page.next = TypedTextCursor{last.day, last.lastId};
        break;
      }
      page.rows.push_back(
          TypedText{row.Text(0), row.Int(1), row.Text(2), row.Text(3), row.Int(4), row.Int(5)});
    }
    return page;
  }

  std::vector<std::string> Products() override {
    std::vector<std::string> products;
    for (const SqlRow& row : session_->Query(
             "WITH RECURSIVE next(product) AS (SELECT MIN(product) FROM product_days UNION ALL "
             "SELECT (SELECT MIN(product) FROM product_days WHERE product > next.product) "
             "FROM next WHERE next.product IS NOT NULL) "
             "SELECT product FROM next WHERE product IS NOT NULL",
             {})) {
      products.push_back(row.Text(0));
    }
    return products;
  }

 private:
  // The filter's product and period alone.
  static ReportFilter PeriodOf(const ReportFilter& filter) {
    ReportFilter period;
    period.product = filter.product;
    period.sinceDay = filter.sinceDay;
    period.untilDay = filter.untilDay;
    return period;
  }

  // The condition on monthly_counts for the filter's product, OS and reason and the whole
  // months of `split`.
  static SqlCondition MonthsCondition(const ReportFilter& filter, const MonthSplit& split) {
    ReportFilter kinds = filter;
    kinds.sinceDay.reset();
    kinds.untilDay.reset();
    SqlCondition where = FilterCondition(kinds, FilteredTable::DailyCounts);
    if (split.monthsFrom) {
      where.sql += " AND month >= ?";
      where.params.emplace_back(*split.monthsFrom);
    }
    if (split.monthsBefore) {
      where.sql += " AND month < ?";
      where.params.emplace_back(*split.monthsBefore);
    }
    return where;
  }

  // How many reports the filter matches: a row a day from the totals per day; when an OS or a
  // reason is chosen, the whole months from the monthly counts and the days around them from
  // the daily counts.
  std::int64_t Sum(const ReportFilter& filter) {
    const auto sum = [&](const char* table, const SqlCondition& where) {
      return session_
          ->Query(
              std::string("SELECT COALESCE(SUM(count), 0) FROM ") + table + " WHERE " + where.sql,
              where.params)
          .at(0)
          .Int(0);
    };
    if (!filter.os && !filter.reason) {
      return sum("product_days", FilterCondition(filter, FilteredTable::DailyCounts));
    }
    const MonthSplit split = SplitByMonths(filter.sinceDay, filter.untilDay);
    std::int64_t total = 0;
    for (const DayRange& days : split.days) {
      ReportFilter range = filter;
      range.sinceDay = days.first;
      range.untilDay = days.last;
      total += sum("daily_counts", FilterCondition(range, FilteredTable::DailyCounts));
    }
    if (split.hasMonths) total += sum("monthly_counts", MonthsCondition(filter, split));
    return total;
  }

  // One sum per product on the primary key's (product, day) range: a grouping of the whole
  // period by product would sort every count of every product first, which costs several times
  // as much once the counts are many.
  std::vector<std::pair<std::string, std::int64_t>> TotalsByProduct(const ReportFilter& filter) {
    std::vector<std::pair<std::string, std::int64_t>> totals;
    for (const std::string& product : Products()) {
      ReportFilter one = filter;
      one.product = product;
      const std::int64_t count = Sum(one);
      if (count > 0) totals.emplace_back(product, count);
    }
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return totals;
  }

  std::unique_ptr<SqlSession> session_;
};

}  // namespace

std::unique_ptr<ReportReader> MakeSqlReportReader(std::unique_ptr<SqlSession> session) {
  return std::make_unique<SqlReportReader>(std::move(session));
}

void ReportReader::ForEachReport(const ReportFilter& filter,
                                 const std::function<bool(const StoredReport&)>& callback) {
  const std::unique_ptr<ReportCursor> cursor = OpenReports(filter);
  StoredReport report;
  while (cursor->Next(report)) {
    if (!callback(report)) break;
  }
}

std::unique_ptr<ReportReader> OpenReportReader(const std::string& database) {
  const DatabaseUri uri = ParseDatabaseUri(database);
  if (uri.kind == DatabaseUri::Sqlite) return MakeSqlReportReader(OpenSqliteSession(uri.target));
  return MakeSqlReportReader(OpenPostgresSession(uri.target));
}

}  // namespace stats
