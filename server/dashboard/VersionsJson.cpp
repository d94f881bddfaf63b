/*
 * Writes the chosen product's versions and the comparison of two of them into the summary's JSON.
 * The list comes straight from the view, while the comparison's rows are computed by
 * CompareReasonShares from the two entries the view's indexes point to.
 */
#include "VersionsJson.h"

#include "UtcDay.h"
#include "VersionComparison.h"

namespace stats {

void AddVersionsJson(const DashboardSummary& summary, nlohmann::ordered_json& json) {
  using Json = nlohmann::ordered_json;
  const VersionView& view = summary.versions;
  // An ordered_json object keeps its members in a vector, so adding another key can move them:
  // this reference must not be used once "version_comparison" is added.
  Json& versions = json["versions"] = Json::array();
  for (const VersionTotal& version : view.versions) {
    Json reasons = Json::array();
    // Reason codes go out as stored; only the comparison's rows gather codes from ReasonCount
    // upwards under UnknownReason.
    for (const ReasonTotal& reason : version.reasons) {
      reasons.push_back({{"reason", ReasonLabel(reason.reason)},
                         {"index", reason.reason},
                         {"count", reason.count}});
    }
    versions.push_back({{"version", version.version},
                        {"first_day", FormatUtcDay(version.firstDay)},
                        {"total", version.total},
                        {"all_days", version.allDays},
                        {"reasons", std::move(reasons)}});
  }
  if (!view.newer || !view.older) {
    json["version_comparison"] = nullptr;
    return;
  }
  const VersionTotal& newer = view.versions[*view.newer];
  const VersionTotal& older = view.versions[*view.older];
  Json rows = Json::array();
  for (const ReasonShares& row : CompareReasonShares(newer, older)) {
    rows.push_back({{"reason", ReasonLabel(row.reason)},
                    {"index", row.reason},
                    {"compare_count", row.newerCount},
                    {"compare_share", row.newerShare},
                    {"against_count", row.olderCount},
                    {"against_share", row.olderShare}});
  }
  json["version_comparison"] = {
      {"compare", newer.version}, {"against", older.version}, {"reasons", std::move(rows)}};
}

}  // namespace stats
