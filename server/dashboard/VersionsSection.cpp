/*
 * Builds the HTML for a product's versions from one DashboardSummary: the section with its table
 * and comparison, the version field of a filter form, and the markers for the chart of days.
 * VersionsSection joins the private helpers and checks that two versions were picked before it
 * calls the two that dereference those indexes. Links and forms are derived from the summary's
 * view, so the other filters survive a click or a submit. Version names pass through Html() before
 * they reach the markup; the markers carry them raw, because DayChart escapes labels itself.
 */
#include "VersionsSection.h"

#include <cmath>
#include <cstdio>

#include "CountsExport.h"
#include "DecimalText.h"
#include "FilterLinks.h"
#include "HtmlText.h"
#include "Reason.h"
#include "UtcDay.h"
#include "VersionComparison.h"

namespace stats {

namespace {

// Takes a share from 0 to 1: 0.125 gives "12.5 %".
std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * share);
  return text;
}

// The difference of two shares in percentage points, signed ("+3.2", "−1.0", "0.0").
std::string Points(double newer, double older) {
  // Rounds to tenths of a point before the sign is chosen, so a tiny difference gets no sign:
  // 0.0004 becomes 0.4, rounds to 0 and reads "0.0", while 0.032 becomes 32 and reads "+3.2".
  const double points = std::round(1000.0 * (newer - older)) / 10.0;
  const std::string text = OneDecimal(std::fabs(points));
  if (points > 0) return "+" + text;
  if (points < 0) return "\u2212" + text;
  return text;
}

// `chosen` is an index into the same list, so exactly one option is selected as long as it is in
// range.
std::string VersionOptions(const VersionView& versions, std::size_t chosen) {
  std::string html;
  for (std::size_t i = 0; i < versions.versions.size(); ++i) {
    const std::string& version = versions.versions[i].version;
    html += "<option value=\"" + Html(version) + "\"" + (i == chosen ? " selected" : "") + ">" +
            Html(VersionLabel(version)) + "</option>";
  }
  return html;
}

std::string VersionsTable(const DashboardSummary& summary) {
  const VersionView& versions = summary.versions;
  std::string html =
      "<table id=\"version-list\"><thead><tr><th>Version</th><th>First reported (UTC)</th>"
      "<th class=\"n\">Reports</th>";
  for (int reason = 0; reason < ReasonCount; ++reason) {
    html += "<th class=\"n\">" + Html(ReasonLabel(reason)) + "</th>";
  }
  html += "</tr></thead><tbody>";
  for (const VersionTotal& version : versions.versions) {
    // An empty optional equals no string, so without a version filter no row is marked, not even
    // the one whose version is empty.
    const bool chosen = summary.view.filter.version == version.version;
    html += std::string("<tr") + (chosen ? " class=\"chosen\"" : "") + " data-version=\"" +
            Html(version.version) + "\"><td>" +
            (version.version.empty()
                 ? Html(VersionLabel(version.version))
                 : "<a href=\"" + ViewHref(WithVersion(summary.view, version.version)) + "\">" +
                       Html(version.version) + "</a>") +
            "</td><td>" + FormatUtcDay(version.firstDay) + "</td><td class=\"n\">" +
            std::to_string(version.total) + "</td>";
    // Sums by reason code, so a reason without reports still gets its cell with "0.0 %". The range
    // check keeps other codes from writing outside the array; they have no column here, so a row's
    // shares can add up to less than 100 %. With a total of 40, a count of 10 shows as "25.0 %".
    std::int64_t counts[ReasonCount] = {};
    for (const ReasonTotal& reason : version.reasons) {
      if (reason.reason >= 0 && reason.reason < ReasonCount) counts[reason.reason] += reason.count;
    }
    for (int reason = 0; reason < ReasonCount; ++reason) {
      html += "<td class=\"n\">" + ShareText(counts[reason], version.total) + "</td>";
    }
    html += "</tr>";
  }
  html += "</tbody></table>";
  return html;
}

// Needs both indexes of the comparison to be set, as it dereferences them for the two selects.
std::string ComparisonForm(const DashboardSummary& summary) {
  const VersionView& versions = summary.versions;
  DashboardView view = summary.view;
  // The selects below send these two names themselves; left in the view, they would also become
  // hidden fields and appear twice in the query.
  view.compare.clear();
  view.against.clear();
  std::string form = "<form id=\"compare-versions\" method=\"get\" action=\"/#versions\">";
  // Submitting a GET form replaces the query of its action, so the rest of the view has to travel
  // as hidden fields or the other filters would be lost.
  for (const auto& [key, value] : ParseFormQuery(FilterQuery(view))) {
    form += "<input type=\"hidden\" name=\"" + Html(key) + "\" value=\"" + Html(value) + "\">";
  }
  form += "<label>Compare <select name=\"compare\">" + VersionOptions(versions, *versions.newer) +
          "</select></label><label>against <select name=\"against\">" +
          VersionOptions(versions, *versions.older) +
          "</select></label><button type=\"submit\">Compare</button></form>";
  return form;
}

// Needs both indexes set, like the form. The heads give each version's total, since equal shares
// can rest on very different numbers of reports.
std::string ComparisonTable(const DashboardSummary& summary) {
  const VersionView& versions = summary.versions;
  const VersionTotal& newer = versions.versions[*versions.newer];
  const VersionTotal& older = versions.versions[*versions.older];
  std::string html = "<table id=\"version-comparison\" data-compare=\"" + Html(newer.version) +
                     "\" data-against=\"" + Html(older.version) +
                     "\"><thead><tr><th>Reason</th><th class=\"n\">" +
                     Html(VersionLabel(newer.version)) + " (" + std::to_string(newer.total) +
                     ")</th><th class=\"n\">" + Html(VersionLabel(older.version)) + " (" +
                     std::to_string(older.total) +
                     ")</th><th class=\"n\">Difference (points)</th></tr></thead><tbody>";
  for (const ReasonShares& row : CompareReasonShares(newer, older)) {
    const std::string points = Points(row.newerShare, row.olderShare);
    // Reads the direction from the first byte of the text, so colour and printed sign cannot
    // disagree. The minus sign is U+2212, several bytes in UTF-8, hence "down" is what remains
    // after '+' and '0'; a change in how Points() writes its sign has to be followed here.
    const char* direction = points[0] == '+' ? " up" : points[0] == '0' ? "" : " down";
    html += "<tr data-reason=\"" + std::to_string(row.reason) + "\"><th>" +
            Html(ReasonLabel(row.reason)) + "</th><td class=\"n\">" + Percent(row.newerShare) +
            "</td><td class=\"n\">" + Percent(row.olderShare) + "</td><td class=\"n" + direction +
            "\">" + points + "</td></tr>";
  }
  html += "</tbody></table>";
  return html;
}

}  // namespace

std::string VersionsSection(const DashboardSummary& summary) {
  const VersionView& versions = summary.versions;
  if (versions.versions.empty()) return "";
  // A product whose reports name no version has nothing to show here.
  if (versions.versions.size() == 1 && versions.versions.front().version.empty()) return "";
  // The product is dereferenced unchecked: a summary that lists versions must also have a product
  // in its filter.
  std::string html =
      "<section id=\"versions\"><h2>Versions of " + Html(*summary.view.filter.product) +
      "</h2><p class=\"note\">Reports of this period by the version in the product code, newest "
      "first by the day each was first reported; shares of each version's own reports.</p>" +
      VersionsTable(summary);
  if (summary.view.filter.version) {
    html += "<p><a id=\"all-versions\" href=\"" +
            ViewHref(Without(summary.view, ViewFilter::Version)) +
            "#versions\">Every version</a></p>";
  }
  // ChooseVersionComparison sets both indexes or neither; with a single version the section ends
  // after the table and links.
  if (versions.newer && versions.older) {
    html += "<h3>Reasons of two versions</h3>" + ComparisonForm(summary) + ComparisonTable(summary);
  }
  html += CountsExportLinks(summary.view, CountDimensions{false, true, false, true});
  html += "</section>";
  return html;
}

// Returns nothing when no version has a name and none is chosen, so the form has no field with
// "All versions" as its only entry.
std::string VersionChoice(const DashboardSummary& summary) {
  const std::optional<std::string>& chosen = summary.view.filter.version;
  bool named = false;
  for (const VersionTotal& version : summary.versions.versions) named |= !version.version.empty();
  if (!named && !chosen) return "";
  std::string html = "<label>Version <select name=\"version\"><option value=\"\"" +
                     std::string(chosen ? "" : " selected") + ">All versions</option>";
  bool listed = false;
  for (const VersionTotal& version : summary.versions.versions) {
    if (version.version.empty()) continue;
    const bool selected = chosen == version.version;
    listed |= selected;
    html += "<option value=\"" + Html(version.version) + "\"" + (selected ? " selected" : "") +
            ">" + Html(version.version) + "</option>";
  }
  // A chosen version may have no reports in the current period and so be missing from the list. It
  // gets an option of its own; otherwise the browser would fall back to the first one, "All
  // versions", and the next submit would drop the filter.
  if (chosen && !listed) {
    html += "<option value=\"" + Html(*chosen) + "\" selected>" + Html(*chosen) + "</option>";
  }
  return html + "</select></label>";
}

// Versions without a name are skipped, as their marker would have no label. A first day outside
// the charted days needs no check here, because DayChart leaves such markers out.
std::vector<DayMarker> VersionMarkers(const DashboardSummary& summary) {
  std::vector<DayMarker> markers;
  for (const VersionTotal& version : summary.versions.versions) {
    if (!version.version.empty()) markers.push_back(DayMarker{version.firstDay, version.version});
  }
  return markers;
}

}  // namespace stats
