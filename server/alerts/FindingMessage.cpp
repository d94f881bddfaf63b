#include "FindingMessage.h"

#include <nlohmann/json.hpp>

#include "DashboardView.h"
#include "FindingObject.h"
#include "JsonText.h"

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
  nlohmann::ordered_json body = FindingObject(finding);
  body["link"] = ProductViewLink(publicUrl, finding.product);
  return EscapeJsonControls(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stats
