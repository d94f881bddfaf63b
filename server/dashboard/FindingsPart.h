#pragma once

#include <string>
#include <vector>

#include "Findings.h"

namespace stats {

// The products whose findings the page reads at most when no product is chosen (the most
// reported of the last 7 days): one query each, and a page of every product stays quick.
constexpr int FindingProductsOnPage = 10;

// The query of a product's view of the recent window ("product=...&period=7"): where a finding
// links to, on the page, in the webhook's body and in the digest.
std::string RecentViewQuery(const std::string& product);

// The part at the top of the page that says what changed: one sentence a finding ("Velmora
// Studio: *Unstable* rose from 18 % to 31 % in the last 7 days (212 of 684 reports)", the reason
// in <em>), each product linked to its view of the last 7 days, or one line saying that no
// reason's share rose. Every text through Html.
std::string FindingsPart(const std::vector<Finding>& findings);

}  // namespace stats
