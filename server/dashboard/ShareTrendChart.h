#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ShareTrendReading.h"
#include "SvgCharts.h"

namespace stats {

// The chart of each reason's share of the answers per run of days (a line a reason, "Other" as
// the typed texts only; the reports without an answer are left out of the base and shown in the
// table), drawn on the server as SVG, with the same runs of the period before as dashed lines
// when `overlay` is set and there is a period before, release markers (a version's first day)
// as vertical lines in the run that holds the day, a
// legend, and the same numbers as a <table> with a caption for screen readers and for reading
// off exact values. In <section id="shares">; `toggleHref` is the link that turns the overlay
// on or off.
std::string ShareTrendSection(const ShareTrendData& data, bool overlay,
                              const std::vector<DayMarker>& releases, const std::string& toggleHref,
                              const std::string& zoneLabel);

// "Share of answers per day", "… per week", "… per 9 weeks": the chart's title for its runs.
std::string ShareTrendTitle(const std::vector<DayRun>& runs);

}  // namespace stats
