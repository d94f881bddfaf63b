#pragma once

#include <string>

#include "DashboardSummary.h"

namespace stats {

// The page's section of the most common typed texts of the view (summary.common): each group's
// newest text, its reports and its first and last day, CommonTextsPerPage a page with links to
// the next page and back to the first, a note that says what was grouped and, when the period
// held more texts than the ranking reads, from which day it counted. Plain links and no script.
std::string CommonTextsSection(const DashboardSummary& summary);

}  // namespace stats
