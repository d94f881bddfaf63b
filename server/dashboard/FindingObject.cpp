/*
 * Turns one finding into a JSON object by pairing each window's days with its counts from the
 * finding and its share from the test. Both windows pass through one lambda, so their objects have
 * the same keys.
 */
#include "FindingObject.h"

#include "Reason.h"
#include "UtcDay.h"

namespace stats {

nlohmann::ordered_json FindingObject(const Finding& finding) {
  using Json = nlohmann::ordered_json;
  // Both counts are 64-bit integers, so swapping them would still compile: `ofReason` comes before
  // `reports` in the parameters, the other way round in the object.
  const auto window = [](std::int64_t first, std::int64_t last, std::int64_t ofReason,
                         std::int64_t reports, double share) {
    return Json{{"first_day", FormatUtcDay(first)},
                {"last_day", FormatUtcDay(last)},
                {"reports", reports},
                {"of_reason", ofReason},
                {"share", share}};
  };
  const FindingPeriod& period = finding.period;
  return Json{
      {"product", finding.product},
      {"reason", ReasonName(static_cast<Reason>(finding.reason))},
      {"reason_number", finding.reason},
      {"sentence", finding.product + ": " + FindingSentence(finding)},
      {"recent", window(period.recentFirst, period.recentLast, finding.counts.recent,
                        finding.counts.recentTotal, finding.test.recentShare)},
      {"before", window(period.beforeFirst, period.beforeLast, finding.counts.before,
                        finding.counts.beforeTotal, finding.test.beforeShare)},
      {"p_value", finding.test.pValue},
  };
}

}  // namespace stats
