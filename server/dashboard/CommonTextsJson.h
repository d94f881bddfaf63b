#pragma once

#include <nlohmann/json.hpp>

#include "DashboardSummary.h"

namespace stats {

// The "common_texts" object of /api/summary: the page's groups of the most common typed texts,
// each text cut as the page cuts it, the cursor of the next page ("common_after"), and from
// which day the ranking counted when the period held more texts than it reads.
nlohmann::ordered_json CommonTextsJson(const DashboardSummary& summary);

}  // namespace stats
