#pragma once

#include <string>
#include <vector>

#include "DashboardSummary.h"
#include "SvgCharts.h"

namespace stats {

// The chosen product's versions on the page: each with its reports in the period, their reason
// shares and the first day it was reported (a link narrows the page to it), then the reason
// shares of two versions side by side, chosen by a GET form (the view's compare and against).
// Empty without a product or when its reports name no version.
std::string VersionsSection(const DashboardSummary& summary);

// The filter form's choice of a version, when the chosen product's reports name versions (and
// the chosen version, whatever it is); empty otherwise.
std::string VersionChoice(const DashboardSummary& summary);

// The first days of the listed versions, for the chart of days.
std::vector<DayMarker> VersionMarkers(const DashboardSummary& summary);

}  // namespace stats
