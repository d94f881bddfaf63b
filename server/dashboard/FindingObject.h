#pragma once

#include <nlohmann/json.hpp>

#include "Findings.h"

namespace stats {

// A finding as JSON, for /api/summary and the webhook's body:
//   {"product": "...", "reason": "Unstable", "reason_number": 0,
//    "sentence": "Velmora Studio: *Unstable* rose from 18 % to 31 % in the last 7 days (212 of
//                 684 reports)",
//    "recent": {"first_day": "2026-12-25", "last_day": "2026-12-31", "reports": 684,
//               "of_reason": 212, "share": 0.31},
//    "before": {... the 28 days before ...}, "p_value": 1.6e-13}
nlohmann::ordered_json FindingObject(const Finding& finding);

}  // namespace stats
