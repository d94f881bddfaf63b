#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonTexts.h"
#include "CountRows.h"
#include "CountRowsCursor.h"
#include "FilterCondition.h"
#include "Findings.h"
#include "ReportFilter.h"
#include "ShareTrend.h"
#include "SqlSession.h"
#include "StoredReport.h"

namespace stats {

struct MonthSplit;
struct UtcDaySplit;
class CountTotalsBuilder;

// The reports of a filter one after the other, in the order of their day, then of their id. It
// reads them from the database in chunks of a few hundred, each with a read transaction of its
// own that has ended before the chunk's first row is handed out, so that its memory does not grow
// with their number and a slow consumer pins no snapshot of the database (reports stored while it
// reads come too when their turn comes). It belongs to the reader that opened it, which must
// outlive it and runs nothing else meanwhile.
class ReportCursor {
 public:
  // At most this many rows a chunk: a chunk of the longest reports (about 400 KB of texts each)
  // stays near 100 MB, one of common ones near 50 KB.
  static constexpr int ChunkRows = 256;

  // The reports of `where` (a condition on report_texts) through `session`; with a `search`,
  // only those whose typed text's SearchKey contains the search's.
  ReportCursor(SqlSession& session, SqlCondition where, const std::string& search = "");
  ReportCursor(const ReportCursor&) = delete;
  ReportCursor& operator=(const ReportCursor&) = delete;

  // Fills `report` with the next one; false after the last. Throws std::runtime_error.
  bool Next(StoredReport& report);

 private:
  void Fill();
  void Read(const std::string& more, const std::vector<std::int64_t>& params,
            const std::string& orderBy, int limit);

  SqlSession& session_;
  const SqlCondition where_;
  std::vector<SqlRow> chunk_;
  std::size_t next_ = 0;
  bool done_ = false;
  std::string searchKey_;  // the filter's search folded (SearchKey); "" for every report
  std::optional<std::pair<std::int64_t, std::int64_t>> last_;  // (day, id) of the last row read
};

struct ProductTotal {
  std::string product;
  std::int64_t total = 0;
  // The count of the period of the same length just before; nullopt when the filter has no
  // start day (no period to compare with).
  std::optional<std::int64_t> previousTotal;
};

struct DayTotal {
  std::int64_t day = 0;
  std::int64_t count = 0;
};

struct ReasonTotal {
  int reason = UnknownReason;  // 0..6 or UnknownReason
  std::int64_t count = 0;
};

// One Windows version's count; `other` for the one entry that adds up every value outside the
// program's names (ProgramWindowsNames), whose `os` is then empty.
struct OsTotal {
  std::string os;
  std::int64_t count = 0;
  bool other = false;
};

struct ReasonOsTotal {
  int reason = UnknownReason;
  std::string os;
  std::int64_t count = 0;
  bool other = false;
};

// The counts of one filter by day, by reason, by Windows version and by both. The versions are
// the program's names (and the filter's own OS, whatever it is); every other value is added up
// in one entry marked `other`, so that the counts stay as few as the names however many made-up
// values are stored.
struct CountTotals {
  std::int64_t total = 0;
  std::vector<DayTotal> days;        // days with reports, oldest first
  std::vector<ReasonTotal> reasons;  // by reason number, UnknownReason first
  // Most reports first, then by name; the `other` entry, when there are reports outside the
  // names, last.
  std::vector<OsTotal> systems;
  // By reason, then OS name; the `other` entries after all of them, by reason.
  std::vector<ReasonOsTotal> reasonBySystem;
  // How many distinct values the `other` entry adds up.
  std::int64_t otherSystems = 0;
  // The program's Windows names with reports of the filter's product and period, whatever its OS
  // and reason, sorted: the choices beside the filter.
  std::vector<std::string> systemChoices;
};

// One version of a product: when it was first reported and how often, in all and in a period,
// and the period's reports by reason.
struct VersionTotal {
  std::string version;               // "" for the reports whose code named none
  std::int64_t firstDay = 0;         // the first day with a report of it that is still stored
  std::int64_t allDays = 0;          // its reports on every day stored
  std::int64_t total = 0;            // its reports of the filter's period and OS
  std::vector<ReasonTotal> reasons;  // of `total`, by reason number, UnknownReason first
};

// Which products a list shows.
struct ProductQuery {
  // Products whose code contains this, case-insensitively (ASCII letters); "" for all.
  std::string search;
  int limit = 50;
};

// The most reported products of a period, and how many there are in all.
struct ProductPage {
  std::vector<ProductTotal> rows;  // most reports first, then by code; at most the query's limit
  std::int64_t matching = 0;       // products with reports in the period that match the search
};

// Where a page of typed texts ends: the next page starts after it.
struct TypedTextCursor {
  std::int64_t day = 0;
  std::int64_t lastId = 0;
};

struct TypedTextQuery {
  // Texts containing this whatever the case and accents (their SearchKey contains its
  // SearchKey); "" for all.
  std::string search;
  std::optional<TypedTextCursor> after;
  int limit = 50;
};

// Identical texts of one product, day, OS and version, with how many reports sent them.
struct TypedText {
  std::string product;
  std::int64_t day = 0;
  std::string os;
  std::string text;
  std::int64_t count = 0;
  std::int64_t lastId = 0;            // the newest report with this text
  std::int64_t lastReceivedAtMs = 0;  // when it came, for its date in the page's zone
  std::string version{};              // "" when the product code named none
};

struct TypedTextPage {
  std::vector<TypedText> rows;          // newest first
  std::optional<TypedTextCursor> next;  // set when more rows follow
};

// Reads what the page, the API and the exports show. The summaries read the daily counts, so
// their cost grows with the days and kinds shown, not with the reports stored. One connection:
// one thread at a time uses a reader. Every call throws std::runtime_error when the database
// fails.
class ReportReader {
 public:
  // The reader on either backend: the same SQL through the session of one.
  explicit ReportReader(std::unique_ptr<SqlSession> session);
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

  // The reports of the filter; with a `search`, only those whose typed text contains it whatever
  // the case and accents, as TypedTexts finds them (SearchKey). The counts know no search.
  std::unique_ptr<ReportCursor> OpenReports(const ReportFilter& filter,
                                            const std::string& search = "");
  // Calls `callback` for each report of the filter in the cursor's order until it returns false.
  void ForEachReport(const ReportFilter& filter,
                     const std::function<bool(const StoredReport&)>& callback);
  void ForEachReport(const ReportFilter& filter, const std::string& search,
                     const std::function<bool(const StoredReport&)>& callback);

  // How many reports the filter matches; with a `search`, how many OpenReports gives for it (the
  // counts of the typed texts it finds).
  std::int64_t CountReports(const ReportFilter& filter, const std::string& search = "");
  // The products with reports in the filter's period, OS and reason (the filter's product is
  // ignored), most reports first, at most `query.limit` of them. The database orders and cuts the
  // list, so its cost in memory is the limit's, however many products are stored.
  ProductPage ProductTotals(const ReportFilter& filter, const ProductQuery& query);
  // The counts by day, reason and OS of the filter's product and period: the whole calendar
  // months from the monthly counts, the days around them from the daily counts, the chart of
  // days from the totals per day (from the daily counts when an OS or a reason is chosen).
  // With a zone other than UTC, the UTC days between the midnights nearest the period's ends
  // are read so, the hours between those midnights and its edges added or taken off from the
  // hourly counts, and the chart of local days from the totals per hour (from the hourly counts
  // when an OS or a reason is chosen).
  CountTotals Totals(const ReportFilter& filter);
  // One page of typed texts, newest first (day, then newest report). A page costs the same
  // wherever it starts: it continues from the cursor on an index. They are kept per UTC day:
  // local days of a zone give the texts of every UTC day they touch, so that the groups at the
  // period's two edges may hold reports of the day before or after it.
  TypedTextPage TypedTexts(const ReportFilter& filter, const TypedTextQuery& query);
  // One page of the most common typed texts of the filter (CommonTexts.h): the texts grouped
  // across days and Windows versions by their GroupingKey. It reads the filter's rows of
  // typed_texts, newest first, within CommonTextRows and CommonTextKeyBytes, and groups them
  // here; every page reads the same rows, so a page costs the same wherever it starts
  // (ReadCommonTexts.cpp).
  CommonTextPage CommonTexts(const ReportFilter& filter, const CommonTextQuery& query);

  // The counts of the filter per day or week, split by the query's dimensions (CountRows.h),
  // for the aggregated exports, a week at a time (CountRowsCursor.h): from the daily counts, or
  // in a zone other than UTC from the hourly counts added up by local day in the database; never
  // from the reports (ReadCountRows.cpp).
  std::unique_ptr<CountRowsCursor> OpenCountRows(const ReportFilter& filter,
                                                 const CountRowsQuery& query);

  // One product's reports by reason in the two windows of `period` (trends/Findings.h), from its
  // daily counts: one query over the windows' 35 days, two rows a reason at most
  // (FindingReading.cpp).
  std::vector<ReasonWindowCounts> ReasonWindows(const std::string& product,
                                                const FindingPeriod& period);

  // The reports of the filter's product, OS, version and reason by reason in each of `runs` (days
  // of the filter's zone, oldest first, without gaps), with those that gave no answer: one query
  // over the runs' UTC days of the daily counts and one of the days without an answer, and in a
  // zone other than UTC two more for the hours between each run's local midnight and the
  // nearest UTC one (ReasonRuns.cpp). One entry a run.
  std::vector<ReasonCounts> ReasonRuns(const ReportFilter& filter, const std::vector<DayRun>& runs);
  // The versions of the filter's product with reports in its period and OS (its reason and
  // version are ignored: the list is what a version is chosen from and compared in), newest
  // first by their first day, then by name, the reports that name none ("") last. Empty without
  // a product. Reads product_versions and
  // the product's daily counts of the period (ReportReaderVersions.cpp).
  std::vector<VersionTotal> ProductVersions(const ReportFilter& filter);

  // Every product ever stored, sorted. It steps from product to product on the index instead of
  // reading every count; its length is the number of products, so the page does not use it.
  std::vector<std::string> Products();
  // Whether any report is stored at all.
  bool HasReports();

 private:
  // The pieces of the queries above (ReportReader.cpp says what each one does).
  static ReportFilter PeriodOf(const ReportFilter& filter);
  static ReportFilter KindsOf(const ReportFilter& filter);
  static MonthSplit SplitOf(const ReportFilter& filter);
  static SqlCondition MonthsCondition(const ReportFilter& filter, const MonthSplit& split);
  std::int64_t Sum(const ReportFilter& filter);
  SqlCondition CountsOf(const ReportFilter& filter, const SqlCondition& extra);
  static SqlCondition NamedSystems(const ReportFilter& filter);
  // A table to add up and the condition on it.
  using CountPart = std::pair<std::string, SqlCondition>;
  std::vector<CountPart> CountParts(const ReportFilter& kinds);
  void AddReasonOs(CountTotalsBuilder& builder, const SqlCondition& named, const CountPart& part);
  void ForEachReasonOs(
      const SqlCondition& named, const CountPart& part,
      const std::function<void(int, std::optional<std::string>, std::int64_t)>& each);
  std::int64_t CountOtherSystems(const std::vector<CountPart>& parts, const SqlCondition& named);
  // Days of a zone other than UTC (ZonedCounts.cpp).
  CountTotals TotalsInZone(const ReportFilter& filter);
  SqlCondition CountsInZone(const ReportFilter& filter, const SqlCondition& extra);
  std::vector<CountPart> HourParts(const ReportFilter& kinds, const UtcDaySplit& split);
  std::int64_t CountOtherSystemsNet(const std::vector<CountPart>& parts, const SqlCondition& named);
  static ReportFilter UtcDaysOf(const ReportFilter& filter, const UtcDaySplit& split);
  std::string DailyTable(const ReportFilter& range);
  static std::string MonthlyTable(const ReportFilter& filter);
  std::string DailyCountsFor(const ReportFilter& range);

  std::unique_ptr<SqlSession> session_;
};

// Opens a reader for "sqlite:PATH" (read-only; the file must exist) or a libpq URI. Throws
// std::runtime_error saying what failed.
std::unique_ptr<ReportReader> OpenReportReader(const std::string& database);

}  // namespace stats
