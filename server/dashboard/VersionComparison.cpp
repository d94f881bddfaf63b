/*
 * Picks the two versions to set side by side and works out each reason's share in both.
 * ChooseVersionComparison looks the requested names up in the list and keeps indexes, not copies,
 * so the list in the view must keep its order afterwards. CompareReasonShares then takes the two
 * entries found that way.
 */
#include "VersionComparison.h"

#include <algorithm>

#include "Reason.h"
#include "ShareOf.h"

namespace stats {

namespace {

std::optional<std::size_t> IndexOf(const std::vector<VersionTotal>& versions,
                                   const std::string& version) {
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (versions[i].version == version) return i;
  }
  return std::nullopt;
}

// UnknownReason also collects codes from ReasonCount upwards, so a stored code without a row of
// its own is still counted.
std::int64_t CountOf(const VersionTotal& version, int reason) {
  std::int64_t count = 0;
  for (const ReasonTotal& total : version.reasons) {
    if (total.reason == reason || (reason == UnknownReason && total.reason >= ReasonCount))
      count += total.count;
  }
  return count;
}

}  // namespace

VersionView ChooseVersionComparison(std::vector<VersionTotal> versions, const std::string& compare,
                                    const std::string& against) {
  VersionView view;
  view.versions = std::move(versions);
  // From here on indexes 0 and 1 both exist, which the defaults below rely on.
  if (view.versions.size() < 2) return view;
  std::optional<std::size_t> newer =
      compare.empty() ? std::nullopt : IndexOf(view.versions, compare);
  std::optional<std::size_t> older =
      against.empty() ? std::nullopt : IndexOf(view.versions, against);
  // The same version named twice counts as `compare` alone, so a version is never compared with
  // itself.
  if (newer && older && *newer == *older) older.reset();
  if (!newer && !older) {
    newer = 0;
    older = 1;
  } else if (!older) {
    // With three versions, `compare` at index 1 gets 2, while `compare` at index 2 has nothing
    // after it and wraps to 0.
    older = *newer + 1 < view.versions.size() ? *newer + 1 : 0;
  } else if (!newer) {
    newer = *older == 0 ? 1 : 0;
  }
  view.newer = newer;
  view.older = older;
  return view;
}

std::vector<ReasonShares> CompareReasonShares(const VersionTotal& newer,
                                              const VersionTotal& older) {
  std::vector<ReasonShares> rows;
  const auto add = [&](int reason) {
    ReasonShares row;
    row.reason = reason;
    row.newerCount = CountOf(newer, reason);
    row.olderCount = CountOf(older, reason);
    row.newerShare = ShareOf(row.newerCount, newer.total);
    row.olderShare = ShareOf(row.olderCount, older.total);
    rows.push_back(row);
  };
  for (int reason = 0; reason < ReasonCount; ++reason) add(reason);
  if (CountOf(newer, UnknownReason) > 0 || CountOf(older, UnknownReason) > 0) add(UnknownReason);
  return rows;
}

std::string VersionLabel(const std::string& version) {
  return version.empty() ? "(no version)" : version;
}

}  // namespace stats
