/*
 * Keeps a share link to its one product. ShareRefusal judges the requested view and gives a reply
 * only when that view must not be shown, while MakeShared cuts a summary down in place to the
 * product its view is filtered by.
 */
#include "SharedSummary.h"

#include <algorithm>

namespace stats {

std::optional<HttpResponse> ShareRefusal(const DashboardView& view, const std::string& product,
                                         bool page) {
  if (view.filter.product == product) return std::nullopt;
  // Only a page request with no product is redirected, and its other parameters are dropped; a
  // page of another product gets the 403 below.
  if (page && !view.filter.product) {
    HttpResponse response = HttpResponse::Text(303, "text/plain; charset=utf-8", "");
    response.SetHeader("Location", "/?product=" + FormEncode(product));
    response.SetHeader("Cache-Control", "no-store");
    return response;
  }
  HttpResponse response = HttpResponse::Text(403, "text/plain; charset=utf-8",
                                             "This share link shows one product only.\n");
  response.SetHeader("Cache-Control", "no-store");
  return response;
}

void MakeShared(DashboardSummary& summary) {
  summary.shared = true;
  const std::string product = summary.view.filter.product.value_or("");
  summary.products = {product};
  summary.productTotals.erase(
      std::remove_if(summary.productTotals.begin(), summary.productTotals.end(),
                     [&product](const ProductTotal& total) { return total.product != product; }),
      summary.productTotals.end());
  // Taken after the erase, so the count no longer tells how many other products matched: 1 when
  // the shared one was listed, 0 when it was not.
  summary.productsMatching = static_cast<std::int64_t>(summary.productTotals.size());
  summary.findings.erase(
      std::remove_if(summary.findings.begin(), summary.findings.end(),
                     [&product](const Finding& finding) { return finding.product != product; }),
      summary.findings.end());
}

}  // namespace stats
