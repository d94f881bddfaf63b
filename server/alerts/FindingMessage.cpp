#include "FindingMessage.h"

#include <nlohmann/json.hpp>

#include "DashboardView.h"
#include "JsonText.h"
#include "Reason.h"
#include "UtcDay.h"

namespace stats {

std::string ProductViewLink(const std::string& publicUrl, const std::string& product) {
  DashboardView view;
  view.period = "7";
  view.filter.product = product;
  std::string base = publicUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/?" + FilterQuery(view);
}

std::string FindingJson(const Finding& finding, const std::string& publicUrl) {
  const auto window = [](std::int64_t first, std::int64_t last, std::int64_t ofReason,
                         std::int64_t reports, double share) {
    return nlohmann::json{{"first_day", FormatUtcDay(first)},
                          {"last_day", FormatUtcDay(last)},
                          {"reports", reports},
                          {"of_reason", ofReason},
                          {"share", share}};
  };
  const FindingPeriod& period = finding.period;
  const nlohmann::json body = {
      {"product", finding.product},
      {"reason", ReasonName(static_cast<Reason>(finding.reason))},
      {"reason_number", finding.reason},
      {"sentence", finding.product + ": " + FindingSentence(finding)},
      {"recent", window(period.recentFirst, period.recentLast, finding.counts.recent,
                        finding.counts.recentTotal, finding.test.recentShare)},
      {"before", window(period.beforeFirst, period.beforeLast, finding.counts.before,
                        finding.counts.beforeTotal, finding.test.beforeShare)},
      {"p_value", finding.test.pValue},
      {"link", ProductViewLink(publicUrl, finding.product)},
  };
  return EscapeJsonControls(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stats
