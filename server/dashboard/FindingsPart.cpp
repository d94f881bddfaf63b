/*
 * Writes the findings as an HTML list of sentences, or as a single note when there are none. Each
 * sentence opens with its product, linked through the query built here. Window lengths and limits
 * are printed from the constants, so the wording follows them.
 */
#include "FindingsPart.h"

#include <cstdio>

#include "DashboardView.h"
#include "HtmlText.h"

namespace stats {

std::string RecentViewQuery(const std::string& product) {
  DashboardView view;
  // Only the period and the product are set; the view's other fields keep their defaults.
  view.period = std::to_string(RecentDays);
  view.filter.product = product;
  return FilterQuery(view);
}

std::string FindingsPart(const std::vector<Finding>& findings) {
  std::string html = "<section id=\"findings\"><h2>What changed</h2>";
  if (findings.empty()) {
    return html + "<p class=\"note\">No reason's share rose significantly in the last " +
           std::to_string(RecentDays) + " days against the " + std::to_string(BeforeDays) +
           " days before.</p></section>";
  }
  html += "<ul>";
  for (const Finding& finding : findings) {
    const FindingWords words = DescribeFinding(finding);
    html += "<li><a href=\"/?" + Html(RecentViewQuery(finding.product)) + "\">" +
            Html(finding.product) + "</a>: <em>" + Html(words.reason) + "</em>" + Html(words.rest) +
            "</li>";
  }
  // The thresholds as the test applies them (ShareRise.h), so that the note cannot drift.
  char significance[16];
  // %g drops trailing zeros: 0.001 prints as "0.001", where std::to_string would give "0.001000".
  std::snprintf(significance, sizeof significance, "%g", RiseSignificance);
  html += "</ul><p class=\"note\">Against the " + std::to_string(BeforeDays) +
          " days before, by a two-proportion test at p &lt; " + significance + ", with at least " +
          std::to_string(MinRecentReasonReports) + " reports of the reason and " +
          std::to_string(MinWindowReports) + " in each period (UTC days).</p></section>";
  return html;
}

}  // namespace stats
