#pragma once

#include <string>

#include "Findings.h"

namespace stats {

// The page of one product over the last 7 days at the dashboard's address `publicUrl` (as
// `--public-url` gives it, with or without a final slash): the view a finding or a digest
// links to.
std::string ProductViewLink(const std::string& publicUrl, const std::string& product);

// The JSON body of a webhook's POST for one finding: the finding as /api/summary gives it
// (FindingObject) with "link", the product's view of the last 7 days. The texts as they are
// stored (UTF-8), every control character escaped.
std::string FindingJson(const Finding& finding, const std::string& publicUrl);

}  // namespace stats
