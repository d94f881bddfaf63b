#pragma once

#include <string>

#include "DashboardSummary.h"

namespace stats {

// /api/summary: what the page shows, as one JSON object. Days are "YYYY-MM-DD" (UTC), shares
// fractions of the view's total.
std::string SummaryJson(const DashboardSummary& summary);

}  // namespace stats
