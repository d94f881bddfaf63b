#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FilterCondition.h"
#include "ReportReader.h"

namespace stats {

std::vector<VersionTotal> ReportReader::ProductVersions(const ReportFilter& filter) {
  if (!filter.product) return {};
  // The period's counts by version and reason from version_days (a few rows a day), or with an
  // OS chosen from the product's daily counts, a range of their key; then each version's first
  // day from product_versions, which holds it for every day stored, whatever the period.
  ReportFilter period = PeriodOf(filter);
  period.version.reset();
  period.os = filter.os;
  const SqlCondition where = FilterCondition(period, FilteredTable::DailyCounts);
  const std::string table = filter.os ? "daily_counts" : "version_days";
  std::map<std::string, VersionTotal> byVersion;
  SqlRow row;
  {
    const auto rows =
        session_->Stream("SELECT version, reason, SUM(count) FROM " + table + " WHERE " +
                             where.sql + " GROUP BY version, reason ORDER BY version, reason",
                         where.params);
    while (rows->Next(row)) {
      VersionTotal& version = byVersion[row.Text(0)];
      version.version = row.Text(0);
      const std::int64_t count = row.Int(2);
      version.total += count;
      version.reasons.push_back(ReasonTotal{static_cast<int>(row.Int(1)), count});
    }
  }
  if (byVersion.empty()) return {};
  {
    const auto rows =
        session_->Stream("SELECT version, first_day, count FROM product_versions WHERE product = ?",
                         {SqlValue(*filter.product)});
    while (rows->Next(row)) {
      const auto found = byVersion.find(row.Text(0));
      if (found == byVersion.end()) continue;
      found->second.firstDay = row.Int(1);
      found->second.allDays = row.Int(2);
    }
  }
  std::vector<VersionTotal> versions;
  for (auto& [name, version] : byVersion) versions.push_back(std::move(version));
  // The reports that name no version are no release: last, whenever they began.
  std::sort(versions.begin(), versions.end(), [](const VersionTotal& a, const VersionTotal& b) {
    if (a.version.empty() != b.version.empty()) return b.version.empty();
    return a.firstDay != b.firstDay ? a.firstDay > b.firstDay : a.version > b.version;
  });
  return versions;
}

}  // namespace stats
