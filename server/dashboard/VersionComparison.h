#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ReportReader.h"

namespace stats {

// The chosen product's versions as the page and the API show them, and the two whose reasons
// are compared.
struct VersionView {
  std::vector<VersionTotal> versions;  // with reports in the period, newest first
  // Indexes into `versions`: the newer and the older of the comparison; nullopt when there are
  // fewer than two versions to compare.
  std::optional<std::size_t> newer, older;
};

// Picks the comparison from `versions` (newest first): `compare` and `against` when they name
// versions of the list (and not the same one), otherwise the newest and the one after it in the
// list, the one before it in time. A `compare` alone is compared with the version listed after
// it, or with the newest when it is the oldest. Pure.
VersionView ChooseVersionComparison(std::vector<VersionTotal> versions, const std::string& compare,
                                    const std::string& against);

// One reason in both versions of a comparison.
struct ReasonShares {
  int reason = UnknownReason;
  std::int64_t newerCount = 0, olderCount = 0;
  double newerShare = 0, olderShare = 0;  // of each version's total, 0 to 1
};

// The seven reasons in their order, then the texts that are none of them when either version
// has any, with each version's count and share. Pure.
std::vector<ReasonShares> CompareReasonShares(const VersionTotal& newer, const VersionTotal& older);

// "2.4.1", or "(no version)" for the reports whose code named none.
std::string VersionLabel(const std::string& version);

}  // namespace stats
