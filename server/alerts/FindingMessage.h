#pragma once

#include <string>

#include "Findings.h"

namespace stats {

// The page of one product over the last 7 days at the dashboard's address `publicUrl` (as
// `--public-url` gives it, with or without a final slash): the view a finding or a digest
// links to.
std::string ProductViewLink(const std::string& publicUrl, const std::string& product);

// The JSON body of a webhook's POST for one finding:
//   {"product": "...", "reason": "Unstable", "reason_number": 0, "sentence": "...",
//    "recent": {"first_day": "2026-12-25", "last_day": "2026-12-31", "reports": 684,
//               "of_reason": 212, "share": 0.31},
//    "before": {... the 28 days before ...}, "p_value": 1.6e-13, "link": "https://..."}
// The texts as they are stored (UTF-8), every control character escaped.
std::string FindingJson(const Finding& finding, const std::string& publicUrl);

}  // namespace stats
