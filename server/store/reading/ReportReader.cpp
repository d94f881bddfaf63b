#include "ReportReader.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CountTotalsBuilder.h"
#include "DatabaseUri.h"
#include "FilterCondition.h"
#include "MonthRanges.h"
#include "SearchKey.h"
#include "WindowsNames.h"
#include "ZonedPeriod.h"

namespace stats {

// Reads the reports in chunks of ChunkRows, each with a query (and so a read transaction, a
// snapshot) of its own that ends before the first row of the chunk is handed out, continuing
// after the last (day, id) on the indexes. A reader that takes its time (a slow export client)
// thus holds no snapshot while it waits, and SQLite's log can be checkpointed and shrink under
// it. Reports stored meanwhile with a later (day, id) are read too when their turn comes; the
// export is not one instant's picture, but it holds each report once.
namespace {

// With a search only typed texts can match; the database leaves out the rest.
SqlCondition OnlyTypedTextsFor(SqlCondition where, const std::string& search) {
  if (!search.empty()) where.sql += " AND reason = 6";
  return where;
}

}  // namespace

ReportCursor::ReportCursor(SqlSession& session, SqlCondition where, const std::string& search)
    : session_(session),
      where_(OnlyTypedTextsFor(std::move(where), search)),
      searchKey_(SearchKey(search)) {}

bool ReportCursor::Next(StoredReport& report) {
  // A chunk may hold no match of the search at all: the next one is read then.
  while (next_ == chunk_.size()) {
    if (done_) return false;
    Fill();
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
  report.version = row.Text(8);
  return true;
}

// The next chunk: the rest of the last chunk's day, then the days after it. Two queries
// rather than one on "(day, id) after the last", because only "day = ? AND id > ?" enters the
// (day, id) and (product, day, id) indexes at the last id; the other forms step over every
// report of that day read before, which makes a day of a million reports cost its square.
void ReportCursor::Fill() {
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
  // The search is applied here, on the texts as read, rather than in SQL: the reports keep no
  // search key (typed_texts does, per distinct text), and SQLite cannot fold in SQL. It costs a
  // folding per typed text exported.
  if (!searchKey_.empty()) {
    chunk_.erase(std::remove_if(chunk_.begin(), chunk_.end(),
                                [this](const SqlRow& row) {
                                  return !row.values[6] ||
                                         SearchKey(*row.values[6]).find(searchKey_) ==
                                             std::string::npos;
                                }),
                 chunk_.end());
  }
}

// Appends up to `limit` rows of the filter and `more`, in the order `orderBy`.
void ReportCursor::Read(const std::string& more, const std::vector<std::int64_t>& params,
                        const std::string& orderBy, int limit) {
  SqlCondition where = where_;
  where.sql += more;
  for (const std::int64_t param : params) where.params.emplace_back(param);
  std::vector<SqlRow> rows = session_.Query(
      "SELECT id, received_at, day, product, reason, reason_text, typed_text, os, version "
      "FROM report_texts WHERE " +
          where.sql + " ORDER BY " + orderBy + " LIMIT " + std::to_string(limit),
      where.params);
  for (SqlRow& row : rows) chunk_.push_back(std::move(row));
}

ReportReader::ReportReader(std::unique_ptr<SqlSession> session) : session_(std::move(session)) {}

std::unique_ptr<ReportCursor> ReportReader::OpenReports(const ReportFilter& filter,
                                                        const std::string& search) {
  if (!InZone(filter)) {
    return std::make_unique<ReportCursor>(*session_,
                                          FilterCondition(filter, FilteredTable::Reports), search);
  }
  // Local days: the reports of the UTC days they touch (on the day indexes) whose time is in
  // their hours, the same hours the counts give them to.
  const HourPeriod hours = FilterHours(filter);
  const UtcDayBounds touched = UtcDaysTouched(hours);
  ReportFilter days = filter;
  days.zone.reset();
  days.sinceDay = touched.sinceDay;
  days.untilDay = touched.untilDay;
  SqlCondition where = FilterCondition(days, FilteredTable::Reports);
  if (hours.startHour) {
    where.sql += " AND received_at >= ?";
    where.params.emplace_back(*hours.startHour * MsPerHour);
  }
  if (hours.endHour) {
    where.sql += " AND received_at < ?";
    where.params.emplace_back(*hours.endHour * MsPerHour);
  }
  return std::make_unique<ReportCursor>(*session_, std::move(where), search);
}

std::int64_t ReportReader::CountReports(const ReportFilter& filter, const std::string& search) {
  if (search.empty()) return Sum(filter);
  SqlCondition where = FilterCondition(filter, FilteredTable::TypedTexts);
  where.sql += " AND search_key LIKE ? ESCAPE '\\'";
  where.params.emplace_back(LikeContaining(SearchKey(search)));
  return session_
      ->Query("SELECT COALESCE(SUM(count), 0) FROM typed_texts WHERE " + where.sql, where.params)
      .at(0)
      .Int(0);
}

ProductPage ReportReader::ProductTotals(const ReportFilter& filter, const ProductQuery& query) {
  ReportFilter all = filter;
  all.product.reset();
  // A version belongs to its product: the list of products knows none.
  all.version.reset();
  SqlCondition search;
  if (!query.search.empty()) {
    search.sql = " AND product {LIKE} ? ESCAPE '\\'";
    search.params.emplace_back(LikeContaining(query.search));
  }
  ProductPage page;
  // The database groups; the most reported `limit` are kept here as the groups stream past,
  // and counted, so that the counts are read and grouped once for both (the database's own
  // ORDER BY and LIMIT, and a second grouping for the number alone, took 45 and 28 ms on SQLite
  // for 100,000 products). What is held stays `limit` products however many are stored.
  const SqlCondition counts = CountsOf(all, search);
  const std::size_t limit = static_cast<std::size_t>(std::clamp(query.limit, 1, 1000));
  // Most reported first, then by the code's bytes; as a heap, the last kept on top.
  const auto ranksBefore = [](const ProductTotal& a, const ProductTotal& b) {
    return a.total != b.total ? a.total > b.total : a.product < b.product;
  };
  std::vector<ProductTotal>& kept = page.rows;
  SqlRow group;
  const auto groups = session_->Stream(
      "SELECT product, SUM(count) FROM (" + counts.sql + ") AS counts GROUP BY product",
      counts.params);
  while (groups->Next(group)) {
    ProductTotal total{group.Text(0), group.Int(1), std::nullopt};
    if (total.total <= 0) continue;
    ++page.matching;
    if (kept.size() == limit) {
      if (!ranksBefore(total, kept.front())) continue;
      std::pop_heap(kept.begin(), kept.end(), ranksBefore);
      kept.back() = std::move(total);
    } else {
      kept.push_back(std::move(total));
    }
    std::push_heap(kept.begin(), kept.end(), ranksBefore);
  }
  std::sort_heap(kept.begin(), kept.end(), ranksBefore);
  if (all.sinceDay && !page.rows.empty()) {
    const std::int64_t until = all.untilDay.value_or(*all.sinceDay);
    const std::int64_t length = std::max<std::int64_t>(1, until - *all.sinceDay + 1);
    ReportFilter before = all;
    before.untilDay = *all.sinceDay - 1;
    before.sinceDay = *all.sinceDay - length;
    // Only the shown products' counts of the period before.
    SqlCondition shown;
    shown.sql = " AND product IN (";
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
      shown.sql += i == 0 ? "?" : ", ?";
      shown.params.emplace_back(page.rows[i].product);
    }
    shown.sql += ")";
    const SqlCondition previous = CountsOf(before, shown);
    std::map<std::string, std::int64_t> totals;
    for (const SqlRow& row : session_->Query(
             "SELECT product, SUM(count) FROM (" + previous.sql + ") AS counts GROUP BY product",
             previous.params)) {
      totals[row.Text(0)] = row.Int(1);
    }
    for (ProductTotal& total : page.rows) {
      const auto found = totals.find(total.product);
      total.previousTotal = found == totals.end() ? 0 : found->second;
    }
  }
  return page;
}

CountTotals ReportReader::Totals(const ReportFilter& filter) {
  if (InZone(filter)) return TotalsInZone(filter);
  // Only product and period go to the database: with a product they are a range of a primary
  // key, and the OS and reason are applied while adding up, on the same rows. The whole
  // calendar months of the period come from the monthly counts, only the days around them
  // from the daily ones, so that a longer period costs months, not days times kinds. The
  // database groups the OS values outside the program's names into one (NULL), so that what
  // comes back is a few rows per reason however many values senders made up.
  CountTotalsBuilder builder(filter);
  const SqlCondition named = NamedSystems(filter);
  for (const CountPart& part : CountParts(PeriodOf(filter))) AddReasonOs(builder, named, part);
  if (!filter.os) builder.SetOtherSystems(CountOtherSystems(CountParts(KindsOf(filter)), named));
  // The chart of days: for one product a row a day from its totals per day, unless an OS, a
  // reason or a version is chosen, which only the daily counts tell apart; for every product the
  // day's rows of the totals over the products.
  const bool kindChosen = KindChosen(filter);
  const SqlCondition where =
      FilterCondition(kindChosen ? filter : PeriodOf(filter), FilteredTable::DailyCounts);
  const auto rows = session_->Stream(kindChosen || !filter.product
                                         ? "SELECT day, SUM(count) FROM " + DailyTable(filter) +
                                               " WHERE " + where.sql + " GROUP BY day"
                                         : "SELECT day, count FROM product_days WHERE " + where.sql,
                                     where.params);
  SqlRow row;
  while (rows->Next(row)) builder.AddDay(row.Int(0), row.Int(1));
  return builder.Finish();
}

// Adds the counts of one part (a table and a condition on it) by reason and OS, the OS values
// outside `named` grouped into one.
void ReportReader::AddReasonOs(CountTotalsBuilder& builder, const SqlCondition& named,
                               const CountPart& part) {
  ForEachReasonOs(named, part, [&](int reason, std::optional<std::string> os, std::int64_t count) {
    builder.AddReasonOs(reason, os, count);
  });
}

// The counts of one part by reason and OS (nullopt: the values outside `named`), one call each.
void ReportReader::ForEachReasonOs(
    const SqlCondition& named, const CountPart& part,
    const std::function<void(int, std::optional<std::string>, std::int64_t)>& each) {
  const auto& [table, where] = part;
  std::vector<SqlValue> params = named.params;
  params.insert(params.end(), where.params.begin(), where.params.end());
  const auto rows = session_->Stream(std::string("SELECT reason, CASE WHEN os IN (") + named.sql +
                                         ") THEN os END AS named_os, SUM(count) FROM " + table +
                                         " WHERE " + where.sql + " GROUP BY reason, named_os",
                                     params);
  SqlRow row;
  while (rows->Next(row)) {
    each(static_cast<int>(row.Int(0)),
         row.IsNull(1) ? std::nullopt : std::optional<std::string>(row.Text(1)), row.Int(2));
  }
}

// The tables and conditions that hold the counts of `kinds` (a product, a UTC period, an OS,
// a reason, each optional): the whole calendar months from the monthly counts, the days around
// them from the daily counts (of every product: their totals).
std::vector<ReportReader::CountPart> ReportReader::CountParts(const ReportFilter& kinds) {
  const MonthSplit split = SplitOf(kinds);
  std::vector<CountPart> parts;
  for (const DayRange& days : split.days) {
    ReportFilter range = kinds;
    range.sinceDay = days.first;
    range.untilDay = days.last;
    parts.emplace_back(DailyTable(range), FilterCondition(range, FilteredTable::DailyCounts));
  }
  if (split.hasMonths) parts.emplace_back(MonthlyTable(kinds), MonthsCondition(kinds, split));
  return parts;
}

// The filter's product, period and reason: what the number of other OS values depends on.
ReportFilter ReportReader::KindsOf(const ReportFilter& filter) {
  ReportFilter kinds = PeriodOf(filter);
  kinds.reason = filter.reason;
  return kinds;
}

TypedTextPage ReportReader::TypedTexts(const ReportFilter& local, const TypedTextQuery& query) {
  // The typed texts are kept per UTC day: local days read those of the UTC days they touch.
  ReportFilter filter = local;
  if (InZone(local)) {
    const UtcDayBounds touched = UtcDaysTouched(FilterHours(local));
    filter.zone.reset();
    filter.sinceDay = touched.sinceDay;
    filter.untilDay = touched.untilDay;
  }
  // A page after a cursor ends on the cursor's day at the latest: as the range's end, that
  // day is where the index is entered, whereas SQLite enters at the period's end for the row
  // value comparison alone and steps over every text of the pages before.
  ReportFilter bounded = filter;
  if (query.after) {
    bounded.untilDay = std::min(filter.untilDay.value_or(query.after->day), query.after->day);
  }
  SqlCondition where = FilterCondition(bounded, FilteredTable::TypedTexts);
  if (!query.search.empty()) {
    // On the folded keys, so that case and accents of any script do not count, the same on
    // both backends (SearchKey).
    where.sql += " AND search_key LIKE ? ESCAPE '\\'";
    where.params.emplace_back(LikeContaining(SearchKey(query.search)));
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
      "SELECT product, day, os, text, count, last_id, "
      "(SELECT received_at FROM reports WHERE id = last_id), version FROM typed_text_rows WHERE " +
          where.sql + " ORDER BY day DESC, last_id DESC LIMIT " + std::to_string(limit + 1),
      where.params);
  TypedTextPage page;
  for (const SqlRow& row : rows) {
    if (page.rows.size() == static_cast<std::size_t>(limit)) {
      const TypedText& last = page.rows.back();
      page.next = TypedTextCursor{last.day, last.lastId};
      break;
    }
    page.rows.push_back(TypedText{row.Text(0), row.Int(1), row.Text(2), row.Text(3), row.Int(4),
                                  row.Int(5), row.Int(6), row.Text(7)});
  }
  return page;
}

bool ReportReader::HasReports() {
  return !session_->Query("SELECT 1 FROM product_days LIMIT 1", {}).empty();
}

std::vector<std::string> ReportReader::Products() {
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

// The filter's product and period alone.
ReportFilter ReportReader::PeriodOf(const ReportFilter& filter) {
  ReportFilter period;
  period.product = filter.product;
  period.sinceDay = filter.sinceDay;
  period.untilDay = filter.untilDay;
  period.version = filter.version;
  return period;
}

// The period cut into whole months and the days around them; with a version all of it as days,
// since only the daily counts keep versions.
MonthSplit ReportReader::SplitOf(const ReportFilter& filter) {
  if (!filter.version) return SplitByMonths(filter.sinceDay, filter.untilDay);
  MonthSplit split;
  const std::int64_t first = filter.sinceDay.value_or(std::numeric_limits<std::int32_t>::min());
  const std::int64_t last = filter.untilDay.value_or(std::numeric_limits<std::int32_t>::max());
  if (first <= last) split.days.push_back(DayRange{first, last});
  return split;
}

// The condition on monthly_counts for the filter's product, OS and reason and the whole
// months of `split`.
SqlCondition ReportReader::MonthsCondition(const ReportFilter& filter, const MonthSplit& split) {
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

// How many reports the filter matches: for one product a row a day from its totals per day;
// when an OS or a reason is chosen, or for every product, the whole months from the monthly
// counts and the days around them from the daily counts (of every product: their totals).
std::int64_t ReportReader::Sum(const ReportFilter& filter) {
  const auto sum = [&](const std::string& table, const SqlCondition& where) {
    return session_
        ->Query("SELECT COALESCE(SUM(count), 0) FROM " + table + " WHERE " + where.sql,
                where.params)
        .at(0)
        .Int(0);
  };
  if (InZone(filter)) {
    const SqlCondition counts = CountsOf(filter, {});
    return sum("(" + counts.sql + ") AS counts", {"1 = 1", counts.params});
  }
  if (filter.product && !KindChosen(filter)) {
    return sum("product_days", FilterCondition(filter, FilteredTable::DailyCounts));
  }
  const MonthSplit split = SplitOf(filter);
  std::int64_t total = 0;
  for (const DayRange& days : split.days) {
    ReportFilter range = filter;
    range.sinceDay = days.first;
    range.untilDay = days.last;
    total += sum(filter.product || filter.version ? "daily_counts" : "daily_totals",
                 FilterCondition(range, FilteredTable::DailyCounts));
  }
  if (split.hasMonths) total += sum(MonthlyTable(filter), MonthsCondition(filter, split));
  return total;
}

// The counts of the filter as one SQL query giving (product, count) rows, `extra` added to
// the condition of each table: a row a product and day from the totals per day; when an OS
// or a reason is chosen, the whole months from the monthly counts and the days around them
// from the daily counts.
SqlCondition ReportReader::CountsOf(const ReportFilter& filter, const SqlCondition& extra) {
  if (InZone(filter)) return CountsInZone(filter, extra);
  SqlCondition query;
  const auto add = [&](const std::string& table, const SqlCondition& where) {
    if (!query.sql.empty()) query.sql += " UNION ALL ";
    query.sql += "SELECT product, count FROM " + table + " WHERE " + where.sql + extra.sql;
    query.params.insert(query.params.end(), where.params.begin(), where.params.end());
    query.params.insert(query.params.end(), extra.params.begin(), extra.params.end());
  };
  if (!KindChosen(filter)) {
    add("product_days", FilterCondition(filter, FilteredTable::DailyCounts));
    return query;
  }
  const MonthSplit split = SplitOf(filter);
  for (const DayRange& days : split.days) {
    ReportFilter range = filter;
    range.sinceDay = days.first;
    range.untilDay = days.last;
    add(DailyCountsFor(range), FilterCondition(range, FilteredTable::DailyCounts));
  }
  if (split.hasMonths) add("monthly_counts", MonthsCondition(filter, split));
  if (query.sql.empty()) query.sql = "SELECT product, count FROM product_days WHERE 1 = 0";
  return query;
}

// The placeholders and values of the OS names counted by name: the program's, and the
// filter's own OS whatever it is.
SqlCondition ReportReader::NamedSystems(const ReportFilter& filter) {
  SqlCondition named;
  for (const std::string& os : ProgramWindowsNames()) {
    named.sql += named.sql.empty() ? "?" : ", ?";
    named.params.emplace_back(os);
  }
  if (filter.os && !IsProgramWindowsName(*filter.os)) {
    named.sql += ", ?";
    named.params.emplace_back(*filter.os);
  }
  return named;
}

// How many distinct OS values outside `named` the parts (of the filter's product, period and
// reason) hold. The database makes them distinct; only the number comes back.
std::int64_t ReportReader::CountOtherSystems(const std::vector<CountPart>& parts,
                                             const SqlCondition& named) {
  if (parts.empty()) return 0;
  std::string sql;
  std::vector<SqlValue> params;
  for (const auto& [table, where] : parts) {
    if (!sql.empty()) sql += " UNION ";
    sql += "SELECT os FROM " + table + " WHERE " + where.sql + " AND os NOT IN (" + named.sql + ")";
    params.insert(params.end(), where.params.begin(), where.params.end());
    params.insert(params.end(), named.params.begin(), named.params.end());
  }
  // One table needs no UNION to make the values distinct.
  if (parts.size() == 1) {
    sql = "SELECT DISTINCT os" + sql.substr(std::string("SELECT os").size());
  }
  return session_->Query("SELECT COUNT(*) FROM (" + sql + ") AS other_systems", params)
      .at(0)
      .Int(0);
}

// The daily counts to add up for `range` by day, reason and OS: those of its product, or
// without one their totals over every product, which hold no product codes at all.
std::string ReportReader::DailyTable(const ReportFilter& range) {
  return range.product || range.version ? DailyCountsFor(range) : "daily_totals";
}

// The same for whole months.
std::string ReportReader::MonthlyTable(const ReportFilter& filter) {
  return filter.product ? "monthly_counts" : "monthly_totals";
}

// daily_counts, to be read for the days of `range` by product: for every product over a range
// that holds much of the table, "read it whole" ({SCAN}), since SQLite would otherwise go through
// the day index and look up each row in the table, several times slower once most rows are in the
// range (as after a flood of made-up codes in the last days). The index tells the count in the
// range without touching the table.
std::string ReportReader::DailyCountsFor(const ReportFilter& range) {
  if (range.product) return "daily_counts";
  ReportFilter period;
  period.sinceDay = range.sinceDay;
  period.untilDay = range.untilDay;
  const SqlCondition days = FilterCondition(period, FilteredTable::DailyCounts);
  const std::int64_t inRange =
      session_->Query("SELECT COUNT(*) FROM daily_counts WHERE " + days.sql, days.params)
          .at(0)
          .Int(0);
  const std::int64_t all = session_->Query("SELECT COUNT(*) FROM daily_counts", {}).at(0).Int(0);
  return inRange * 4 > all ? "daily_counts {SCAN}" : "daily_counts";
}

void ReportReader::ForEachReport(const ReportFilter& filter,
                                 const std::function<bool(const StoredReport&)>& callback) {
  ForEachReport(filter, "", callback);
}

void ReportReader::ForEachReport(const ReportFilter& filter, const std::string& search,
                                 const std::function<bool(const StoredReport&)>& callback) {
  const std::unique_ptr<ReportCursor> cursor = OpenReports(filter, search);
  StoredReport report;
  while (cursor->Next(report)) {
    if (!callback(report)) break;
  }
}

std::unique_ptr<ReportReader> OpenReportReader(const std::string& database) {
  const DatabaseUri uri = ParseDatabaseUri(database);
  if (uri.kind == DatabaseUri::Sqlite)
    return std::make_unique<ReportReader>(OpenSqliteSession(uri.target));
  return std::make_unique<ReportReader>(OpenPostgresSession(uri.target));
}

}  // namespace stats
