/*
 * Builds a product's dashboard link and the webhook body that contains it.
 */
#include "FindingMessage.h"

#include <nlohmann/json.hpp>

#include "FindingObject.h"
#include "FindingsPart.h"
#include "JsonText.h"

namespace stats {

std::string ProductViewLink(const std::string& publicUrl, const std::string& product) {
  // Final slashes are removed so that exactly one precedes the query.
  std::string base = publicUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/?" + RecentViewQuery(product);
}

std::string FindingJson(const Finding& finding, const std::string& publicUrl) {
  nlohmann::ordered_json body = FindingObject(finding);
  body["link"] = ProductViewLink(publicUrl, finding.product);
  // Invalid UTF-8 becomes U+FFFD here; the default handler would throw.
  return EscapeJsonControls(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stats
