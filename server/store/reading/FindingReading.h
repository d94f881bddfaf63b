#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Findings.h"
#include "ReportReader.h"

namespace stats {

// The products whose findings are read at most: the most reported of the recent window. Each
// costs one query over its 35 days of daily counts, and anyone can send reports under made-up
// codes, so the number is bounded however many products are stored.
constexpr int FindingProductsAtMost = 50;

// The findings (trends/Findings.h) of `period`: with a `product`, that product's alone;
// otherwise those of the `limit` products with the most reports in the recent window (at most
// FindingProductsAtMost), most reported product first, each product's as FindRises orders them.
// Throws what the reader throws.
std::vector<Finding> ReadFindings(ReportReader& reader, const FindingPeriod& period,
                                  const std::optional<std::string>& product,
                                  int limit = FindingProductsAtMost);

}  // namespace stats
