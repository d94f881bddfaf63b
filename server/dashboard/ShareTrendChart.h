#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ShareTrendReading.h"

namespace stats {

// A release to mark on the chart of shares: a product version and the first day it was
// reported (a day of the view's calendar).
struct ReleaseMarker {
  std::int64_t day = 0;
  std::string label;
};

// The chart of each reason's share of the answers per run of days (a line a reason, "Other" as
// the typed texts only; the reports without an answer are left out of the base and shown in the
// table), drawn on the server as SVG, with the same runs of the period before as dashed lines
// when `overlay` is set and there is a period before, release markers as vertical lines, a
// legend, and the same numbers as a <table> with a caption for screen readers and for reading
// off exact values. In <section id="shares">; `toggleHref` is the link that turns the overlay
// on or off.
std::string ShareTrendSection(const ShareTrendData& data, bool overlay,
                              const std::vector<ReleaseMarker>& releases,
                              const std::string& toggleHref, const std::string& zoneLabel);

// "Share of answers per day", "… per week", "… per 9 weeks": the chart's title for its runs.
std::string ShareTrendTitle(const std::vector<DayRun>& runs);

}  // namespace stats
