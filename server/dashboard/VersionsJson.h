#pragma once

#include <nlohmann/json.hpp>

#include "DashboardSummary.h"

namespace stats {

// Adds "versions" (the chosen product's versions: name, first day, reports of the period and
// of every day stored, counts by reason) and "version_comparison" (the two compared, newer
// first, with each reason's shares; null when there are not two) to the summary's JSON.
void AddVersionsJson(const DashboardSummary& summary, nlohmann::ordered_json& json);

}  // namespace stats
