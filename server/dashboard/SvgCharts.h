#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReportReader.h"

namespace stats {

// Inline SVG charts that carry their own numbers: each bar has its value as a label or a tooltip,
// and the whole chart an accessible text. Every text goes through Html().

struct BarRow {
  std::string label;
  std::int64_t count = 0;
  std::string href;  // escaped already; "" draws the row without a link
  // The link's tooltip, "Show only LABEL" when empty.
  std::string linkTitle;
};

// Horizontal bars, one row per entry, labelled "name", then "count · share %" of `total`; a row
// with an href is a link over its whole width.
std::string HorizontalBarChart(const std::string& title, const std::vector<BarRow>& rows,
                               std::int64_t total);

// A day to mark on the chart of days with a line and a short label (a version's first report).
struct DayMarker {
  std::int64_t day = 0;
  std::string label;
};

// Vertical bars, one per day (oldest left), with the first, middle and last date under them and
// the highest count beside them; each bar's tooltip gives its date and count. Each marker whose
// day falls on a bar is a line over that bar, labelled, with the day in its tooltip; the others
// are left out. With `links` (one escaped href per day), each bar is a link over the plot's whole
// height.
std::string DayChart(const std::string& title, const std::vector<DayTotal>& days,
                     const std::vector<DayMarker>& markers = {},
                     const std::vector<std::string>& links = {});

// "24.0 %" of count in total (one decimal).
std::string ShareText(std::int64_t count, std::int64_t total);

}  // namespace stats
