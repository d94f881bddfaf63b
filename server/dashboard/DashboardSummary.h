#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DashboardView.h"
#include "ReportReader.h"

namespace stats {

// Everything the page and /api/summary show for one view, read in one go.
struct DashboardSummary {
  DashboardView view;
  std::int64_t today = 0;
  bool databaseEmpty = false;                  // no report at all, whatever the filter
  std::vector<std::string> products, systems;  // the filter choices
  std::int64_t total = 0;
  std::vector<ProductTotal> productTotals;
  // Every day of the period, days without reports as 0; a period longer than MaxDayBars days in
  // runs of `daysPerBar` days, each entry named by its first day.
  std::vector<DayTotal> days;
  int daysPerBar = 1;
  std::vector<ReasonTotal> reasons;
  std::vector<OsTotal> systemTotals;
  std::vector<ReasonOsTotal> reasonBySystem;
  TypedTextPage typed;
};

// Reads the summary of `view` through `reader`. Throws what the reader throws.
DashboardSummary ReadSummary(ReportReader& reader, const DashboardView& view, std::int64_t today);

// "Unstable", ... "Other", or "(none of the seven)" for UnknownReason.
std::string ReasonLabel(int reason);

// The trend of a total against the period before, as the page shows it: "+12 %", "−5 %", "new",
// or "" when there is nothing to compare with.
std::string TrendText(const ProductTotal& total);

// The most bars the chart of days draws (a year and a day: a year shows day by day).
constexpr std::int64_t MaxDayBars = 366;

// The days of `counted` (days with reports, oldest first) over the whole period from `first` to
// `last`, in runs of `daysPerBar` days.
std::vector<DayTotal> DayBars(const std::vector<DayTotal>& counted, std::int64_t first,
                              std::int64_t last, int daysPerBar);

// Typed texts a page shows.
constexpr int TypedTextsPerPage = 25;

}  // namespace stats
