#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReportFilter.h"
#include "StoredReport.h"

namespace stats {

// The reports of a filter one after the other, in the order of their day, then of their id. It
// reads them from the database in chunks of a few hundred, each with a read transaction of its
// own that has ended before the chunk's first row is handed out, so that its memory does not grow
// with their number and a slow consumer pins no snapshot of the database (reports stored while it
// reads come too when their turn comes). It belongs to the reader that opened it, which must
// outlive it and runs nothing else meanwhile.
class ReportCursor {
 public:
  virtual ~ReportCursor() = default;
  // Fills `report` with the next one; false after the last. Throws std::runtime_error.
  virtual bool Next(StoredReport& report) = 0;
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

struct OsTotal {
  std::string os;
  std::int64_t count = 0;
};

struct ReasonOsTotal {
  int reason = UnknownReason;
  std::string os;
  std::int64_t count = 0;
};

// The counts of one filter by day, by reason, by Windows version and by both.
struct CountTotals {
  std::int64_t total = 0;
  std::vector<DayTotal> days;                 // days with reports, oldest first
  std::vector<ReasonTotal> reasons;           // by reason number, UnknownReason first
  std::vector<OsTotal> systems;               // most reports first, then by name
  std::vector<ReasonOsTotal> reasonBySystem;  // by reason, then OS name
  // Every Windows version with reports of the filter's product and period, whatever its OS and
  // reason, sorted: the choices beside the filter.
  std::vector<std::string> systemChoices;
};

// Where a page of typed texts ends: the next page starts after it.
struct TypedTextCursor {
  std::int64_t day = 0;
  std::int64_t lastId = 0;
};

struct TypedTextQuery {
  std::string search;  // texts containing this, case-insensitively (ASCII letters); "" for all
  std::optional<TypedTextCursor> after;
  int limit = 50;
};

// Identical texts of one product, day and OS, with how many reports sent them.
struct TypedText {
  std::string product;
  std::int64_t day = 0;
  std::string os;
  std::string text;
  std::int64_t count = 0;
  std::int64_t lastId = 0;  // the newest report with this text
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
  virtual ~ReportReader() = default;

  virtual std::unique_ptr<ReportCursor> OpenReports(const ReportFilter& filter) = 0;
  // Calls `callback` for each report of the filter in the cursor's order until it returns false.
  void ForEachReport(const ReportFilter& filter,
                     const std::function<bool(const StoredReport&)>& callback);

  // How many reports the filter matches.
  virtual std::int64_t CountReports(const ReportFilter& filter) = 0;
  // Every product with reports in the filter's period (the filter's product is ignored), most
  // reports first.
  virtual std::vector<ProductTotal> ProductTotals(const ReportFilter& filter) = 0;
  // The counts by day, reason and OS of the filter's product and period: the whole calendar
  // months from the monthly counts, the days around them from the daily counts, the chart of
  // days from the totals per day (from the daily counts when an OS or a reason is chosen).
  virtual CountTotals Totals(const ReportFilter& filter) = 0;
  // One page of typed texts, newest first (day, then newest report). A page costs the same
  // wherever it starts: it continues from the cursor on an index.
  virtual TypedTextPage TypedTexts(const ReportFilter& filter, const TypedTextQuery& query) = 0;

  // Every product ever stored, sorted, for the filter choices. It steps from product to product
  // on the index instead of reading every count.
  virtual std::vector<std::string> Products() = 0;
};

// Opens a reader for "sqlite:PATH" (read-only; the file must exist) or a libpq URI. Throws
// std::runtime_error saying what failed.
std::unique_ptr<ReportReader> OpenReportReader(const std::string& database);

}  // namespace stats
