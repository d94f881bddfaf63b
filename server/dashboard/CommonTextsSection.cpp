/*
 * Renders the ranking of common typed texts as HTML: a note, a table and paging links. The links
 * are built from copies of the view in which only the cursor changes, so the filters carry over
 * from page to page.
 */
#include "CommonTextsSection.h"

#include "HtmlText.h"
#include "TypedTextHtml.h"
#include "UtcDay.h"

namespace stats {

namespace {

std::string Note(const DashboardSummary& summary) {
  const CommonTextPage& common = summary.common;
  // The search is the visitor's own text, so it goes through Html before it enters the markup.
  const std::string search = summary.view.search;
  std::string note =
      "<p class=\"note\" id=\"common-note\">" + std::to_string(common.groups) +
      (common.groups == 1 ? " text" : " different texts") +
      (search.empty() ? std::string() : " containing \u201c" + Html(search) + "\u201d") +
      " typed in this period, most reports first; texts that differ only in "
      "case, accents, blanks or the punctuation at their end count as one, shown "
      "as the newest report typed it.";
  if (common.countedFromDay) {
    note += " <strong id=\"common-partial\">Counted from " + FormatUtcDay(*common.countedFromDay) +
            (common.partDay ? " (part of its texts only)" : "") +
            " on: the period holds more typed texts than a page counts (" +
            std::to_string(CommonTextRows) +
            " by product, day and Windows version); choose a shorter period or one product to "
            "count it all.</strong>";
  }
  return note + "</p>";
}

}  // namespace

std::string CommonTextsSection(const DashboardSummary& summary) {
  const DashboardView& view = summary.view;
  std::string html =
      "<section id=\"common\"><h2>Most common typed reasons</h2>" + Note(summary) +
      "<table><thead><tr><th class=\"n\">Rank</th><th>Text</th><th class=\"n\">Reports</th>"
      "<th>First (UTC)</th><th>Last (UTC)</th></tr></thead><tbody>";
  // Ranks run on across pages: with 50 groups before this page, its first row is 51.
  std::int64_t rank = summary.common.before;
  for (const CommonText& text : summary.common.rows) {
    // An empty text gets a visible mark, as the cell would otherwise look like a missing value.
    html += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td class=\"text\">" +
            (text.text.empty() ? std::string("<i>(empty)</i>") : ShownTextHtml(text.text)) +
            "</td><td class=\"n\">" + std::to_string(text.count) + "</td><td>" +
            FormatUtcDay(text.firstDay) + "</td><td>" + FormatUtcDay(text.lastDay) + "</td></tr>";
  }
  if (summary.common.rows.empty()) html += "<tr><td colspan=\"5\">No typed texts.</td></tr>";
  html += "</tbody></table><p class=\"paging\">";
  if (view.commonAfter) {
    // Without a cursor the view starts at the top of the ranking again.
    DashboardView first = view;
    first.commonAfter.reset();
    html +=
        "<a id=\"common-first\" href=\"/?" + Html(ViewQuery(first)) + "#common\">Most common</a> ";
  }
  if (summary.common.next) {
    DashboardView next = view;
    next.commonAfter = summary.common.next;
    html += "<a id=\"common-next\" rel=\"next\" href=\"/?" + Html(ViewQuery(next)) +
            "#common\">Next " + std::to_string(CommonTextsPerPage) + "</a> ";
  }
  // The API is not shared: a share link's page leaves its link out.
  if (!summary.shared) {
    // The unchanged view keeps its cursor, so the JSON shows the same page as the table. Html
    // turns the query's ampersands into entities for the attribute.
    html += "<a id=\"common-api\" href=\"/api/summary?" + Html(ViewQuery(view)) + "\">As JSON</a> ";
  }
  html += "<a href=\"#typed\">Newest first</a></p></section>";
  return html;
}

}  // namespace stats
