#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DashboardView.h"
#include "Findings.h"
#include "ReportReader.h"
#include "ShareTrendReading.h"
#include "VersionComparison.h"

namespace stats {

// Everything the page and /api/summary show for one view, read in one go.
struct DashboardSummary {
  DashboardView view;
  std::int64_t today = 0;
  bool databaseEmpty = false;  // no report at all, whatever the filter
  // The filter choices: the listed products (and the chosen one), the program's Windows names
  // with reports (and the chosen one).
  std::vector<std::string> products, systems;
  std::int64_t total = 0;
  // The most reported products of the period, at most ProductsPerPage, of those matching the
  // view's product search; `productsMatching` of them in all.
  std::vector<ProductTotal> productTotals;
  std::int64_t productsMatching = 0;
  // Every day of the period, days without reports as 0; a period longer than DayByDayAtMost days
  // in runs of `daysPerBar` days (DaysPerBar), each entry named by its first day.
  std::vector<DayTotal> days;
  int daysPerBar = 1;
  std::vector<ReasonTotal> reasons;
  std::vector<OsTotal> systemTotals;  // the program's names, then the other values in one entry
  std::vector<ReasonOsTotal> reasonBySystem;
  std::int64_t otherSystems = 0;  // distinct values in the `other` entry
  TypedTextPage typed;
  CommonTextPage common;  // the most common typed texts, CommonTextsPerPage a page
  // What changed in the last 7 days (FindingsPart.h): the chosen product's, or those of the most
  // reported products of those days; whatever the view's period, OS and reason.
  std::vector<Finding> findings;
  // The headline cards and the chart of shares (HeadlineCards.h, ShareTrendChart.h).
  ShareTrendData shares;
  // The chosen product's versions and the two compared (VersionComparison.h); empty without a
  // product.
  VersionView versions;
  // Shown through a read-only share link (SharedSummary.h): one product, no way to the others,
  // the raw exports or the API.
  bool shared = false;
};

// Reads the summary of `view` through `reader`. Throws what the reader throws.
DashboardSummary ReadSummary(ReportReader& reader, const DashboardView& view, std::int64_t today);

// "Unstable", ... "Other", or "(none of the seven)" for UnknownReason.
std::string ReasonLabel(int reason);

// The trend of a total against the period before, as the page shows it: "+12 %", "−5 %", "new",
// or "" when there is nothing to compare with.
std::string TrendText(const ProductTotal& total);

// The most bars the chart of days draws.
constexpr std::int64_t MaxDayBars = 366;
// The longest period the chart of days shows day by day: half a year, whose bars are still some
// 4 px wide to click. A longer one shows weeks (runs of 7 days from its first), so that a year's
// page is not 365 links of a pixel or two, each carrying the view's query.
constexpr std::int64_t DayByDayAtMost = 184;

// The days one bar of the chart stands for over a period of `span` days: 1 up to DayByDayAtMost,
// then 7, then as many as keep the bars to MaxDayBars.
int DaysPerBar(std::int64_t span);

// The days of `counted` (days with reports, oldest first) over the whole period from `first` to
// `last`, in runs of `daysPerBar` days.
std::vector<DayTotal> DayBars(const std::vector<DayTotal>& counted, std::int64_t first,
                              std::int64_t last, int daysPerBar);

// The most products the page and the API list; the others are found through the product search.
constexpr int ProductsPerPage = 50;

// "other values (N distinct)": the label of the entry that adds up the OS values outside the
// program's names.
std::string OtherSystemsLabel(std::int64_t distinct);

// The most bytes of one typed text that the page and the API show: a sender can type 32,767
// characters, and 25 of those would make a page of megabytes. The export holds every text whole.
constexpr std::size_t TypedTextShown = 1000;

// The part of a typed text that is shown (at most TypedTextShown bytes, cut at a character's
// start) and how many bytes are left out.
struct ShownText {
  std::string text;
  std::size_t omittedBytes = 0;
};
ShownText ShownTypedText(const std::string& text);

// Typed texts a page shows.
constexpr int TypedTextsPerPage = 25;

// Groups of the most common typed texts a page shows.
constexpr int CommonTextsPerPage = 20;

}  // namespace stats
