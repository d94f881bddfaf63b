#include "FindingsPart.h"

#include "DashboardView.h"
#include "HtmlText.h"

namespace stats {

std::string FindingsPart(const std::vector<Finding>& findings) {
  std::string html = "<section id=\"findings\"><h2>What changed</h2>";
  if (findings.empty()) {
    return html +
           "<p class=\"note\">No reason's share rose significantly in the last 7 days against "
           "the 28 days before.</p></section>";
  }
  html += "<ul>";
  for (const Finding& finding : findings) {
    DashboardView view;
    view.period = "7";
    view.filter.product = finding.product;
    const FindingWords words = DescribeFinding(finding);
    html += "<li><a href=\"/?" + Html(FilterQuery(view)) + "\">" + Html(finding.product) +
            "</a>: <em>" + Html(words.reason) + "</em>" + Html(words.rest) + "</li>";
  }
  html +=
      "</ul><p class=\"note\">Against the 28 days before, by a two-proportion test at p &lt; "
      "0.01, with at least 10 reports of the reason and 30 in each period (UTC days).</p>"
      "</section>";
  return html;
}

}  // namespace stats
