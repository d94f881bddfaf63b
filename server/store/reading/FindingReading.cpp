#include "FindingReading.h"

#include <algorithm>

#include "Reason.h"

namespace stats {

std::vector<ReasonWindowCounts> ReportReader::ReasonWindows(const std::string& product,
                                                            const FindingPeriod& period) {
  // The primary key's range of one product and the days of both windows; the database adds up
  // the Windows versions, so that a reason comes back as two rows at most.
  const auto rows = session_->Query(
      "SELECT reason, CASE WHEN day >= ? THEN 1 ELSE 0 END AS recent, SUM(count) "
      "FROM daily_counts WHERE product = ? AND day >= ? AND day <= ? "
      "GROUP BY reason, recent ORDER BY reason",
      {period.recentFirst, product, period.beforeFirst, period.recentLast});
  std::vector<ReasonWindowCounts> counts;
  for (const SqlRow& row : rows) {
    const int reason = static_cast<int>(row.Int(0));
    if (counts.empty() || counts.back().reason != reason) counts.push_back({reason, 0, 0});
    (row.Int(1) == 1 ? counts.back().recent : counts.back().before) += row.Int(2);
  }
  // "Other" with nothing typed is no answer: a share is a share of those who answered, as on
  // the page's cards, so those reports leave "Other" and the windows' totals.
  const auto none = session_->Query(
      "SELECT CASE WHEN day >= ? THEN 1 ELSE 0 END AS recent, SUM(count) "
      "FROM no_answer_days WHERE product = ? AND day >= ? AND day <= ? GROUP BY recent",
      {period.recentFirst, product, period.beforeFirst, period.recentLast});
  const auto other = std::find_if(counts.begin(), counts.end(), [](const ReasonWindowCounts& c) {
    return c.reason == static_cast<int>(Reason::Other);
  });
  if (other != counts.end()) {
    for (const SqlRow& row : none) {
      (row.Int(0) == 1 ? other->recent : other->before) -= row.Int(1);
    }
    if (other->recent <= 0 && other->before <= 0) counts.erase(other);
  }
  return counts;
}

std::vector<Finding> ReadFindings(ReportReader& reader, const FindingPeriod& period,
                                  const std::optional<std::string>& product, int limit) {
  std::vector<std::string> products;
  if (product) {
    products.push_back(*product);
  } else {
    ReportFilter recent;
    recent.sinceDay = period.recentFirst;
    recent.untilDay = period.recentLast;
    ProductQuery query;
    query.limit = std::clamp(limit, 1, FindingProductsAtMost);
    for (const ProductTotal& total : reader.ProductTotals(recent, query).rows) {
      products.push_back(total.product);
    }
  }
  std::vector<Finding> findings;
  for (const std::string& name : products) {
    for (Finding& finding : FindRises(name, period, reader.ReasonWindows(name, period))) {
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

}  // namespace stats
