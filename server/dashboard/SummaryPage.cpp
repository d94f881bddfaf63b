#include "SummaryPage.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "CommonTextsSection.h"
#include "CountsExport.h"
#include "FilterLinks.h"
#include "FindingsPart.h"
#include "HeadlineCards.h"
#include "HtmlText.h"
#include "Reason.h"
#include "ShareTrendChart.h"
#include "SvgCharts.h"
#include "TypedTextHtml.h"
#include "UtcDay.h"
#include "VersionsSection.h"
#include "ViewZone.h"
#include "ZonePicker.h"

namespace stats {

namespace {

std::string Head(const std::string& title) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\"><title>" +
         Html(title) +
         "</title><link rel=\"stylesheet\" href=\"/dashboard.css\"><script src=\"/dashboard.js\" "
         "defer></script></head><body>";
}

std::string Option(const std::string& value, const std::string& label, bool selected) {
  return "<option value=\"" + Html(value) + "\"" + (selected ? " selected" : "") + ">" +
         Html(label) + "</option>";
}

std::string FilterForm(const DashboardSummary& summary) {
  const DashboardView& view = summary.view;
  const ReportFilter& filter = view.filter;
  std::string form = "<form id=\"filters\" method=\"get\" action=\"/\">";
  form += "<label>Product <select name=\"product\">";
  // A shared page offers its own product only: the page of all products is not shared.
  if (!summary.shared) form += Option("", "All products", !filter.product);
  for (const std::string& product : summary.products) {
    form += Option(product, product, filter.product == product);
  }
  form += "</select></label><label>Period <select name=\"period\">";
  for (const auto& [value, label] : DashboardPeriods()) {
    form += Option(value, label, view.period == value);
  }
  form += "</select></label>";
  const bool custom = view.period == "custom";
  form += "<label>From <input type=\"date\" name=\"since\" value=\"" +
          (custom && filter.sinceDay ? FormatUtcDay(*filter.sinceDay) : std::string()) +
          "\"></label><label>To <input type=\"date\" name=\"until\" value=\"" +
          (custom && filter.untilDay ? FormatUtcDay(*filter.untilDay) : std::string()) +
          "\"></label>";
  form += "<label>Windows <select name=\"os\">" + Option("", "All versions", !filter.os);
  for (const std::string& os : summary.systems) form += Option(os, os, filter.os == os);
  form += "</select></label><label>Reason <select name=\"reason\">" +
          Option("", "All reasons", !filter.reason);
  for (int reason = 0; reason < ReasonCount; ++reason) {
    form += Option(std::to_string(reason), ReasonLabel(reason), filter.reason == reason);
  }
  form += Option(std::to_string(UnknownReason), ReasonLabel(UnknownReason),
                 filter.reason == UnknownReason);
  form += "</select></label>";
  form += VersionChoice(summary);
  if (!view.productSearch.empty()) {
    form += "<input type=\"hidden\" name=\"product_search\" value=\"" + Html(view.productSearch) +
            "\">";
  }
  if (!view.search.empty()) {
    form += "<input type=\"hidden\" name=\"q\" value=\"" + Html(view.search) + "\">";
  }
  form += ZonePicker(view);
  if (view.overlayPrevious) form += "<input type=\"hidden\" name=\"overlay\" value=\"previous\">";
  form += "<button type=\"submit\">Show</button></form>";
  return form;
}

// The active filters as links that remove them, one each; nothing when none is set.
std::string FilterChipsPart(const DashboardView& view) {
  const std::vector<FilterChip> chips = FilterChips(view);
  if (chips.empty()) return "";
  std::string html = "<nav id=\"chips\" aria-label=\"Active filters\">";
  for (const FilterChip& chip : chips) {
    html += "<a class=\"chip\" href=\"" + chip.href + "\" title=\"Remove this filter\">" +
            Html(chip.name) + ": <strong>" + Html(chip.value) +
            "</strong><span aria-hidden=\"true\"> \u00d7</span></a>";
  }
  return html + "</nav>";
}

std::string PeriodText(const DashboardSummary& summary) {
  const ReportFilter& filter = summary.view.filter;
  if (!filter.sinceDay && !filter.untilDay) return "all days";
  if (!filter.sinceDay) return "up to " + FormatUtcDay(*filter.untilDay);
  if (!filter.untilDay) return "from " + FormatUtcDay(*filter.sinceDay);
  return FormatUtcDay(*filter.sinceDay) + " to " + FormatUtcDay(*filter.untilDay);
}

// The products list's own search: a GET form that keeps the view's filters and asks the server
// for the codes containing the text, so that every product is reachable while the list stays
// short.
std::string ProductSearchForm(const DashboardSummary& summary) {
  DashboardView view = summary.view;
  view.productSearch.clear();
  std::string form = "<form id=\"product-search\" method=\"get\" action=\"/#products\">";
  for (const auto& [key, value] : ParseFormQuery(FilterQuery(view))) {
    form += "<input type=\"hidden\" name=\"" + Html(key) + "\" value=\"" + Html(value) + "\">";
  }
  form +=
      "<label>Find a product <input type=\"search\" name=\"product_search\" maxlength=\"" +
      std::to_string(MaxProductSearch) + "\" value=\"" + Html(summary.view.productSearch) +
      "\" placeholder=\"part of the code\"></label><button type=\"submit\">Find</button></form>";
  return form;
}

// How much of the list the table shows: "The 50 most reported of 100003 products containing
// “x” in this period; …", or only how many when it shows them all.
std::string ProductsNote(const DashboardSummary& summary) {
  const std::string search = summary.view.productSearch;
  const std::string which = search.empty() ? std::string("products")
                                           : "products containing \u201c" + Html(search) + "\u201d";
  const auto shown = static_cast<std::int64_t>(summary.productTotals.size());
  if (shown == summary.productsMatching) {
    return "<p class=\"note\" id=\"products-note\">" + std::to_string(shown) + " " + which +
           " in this period.</p>";
  }
  return "<p class=\"note\" id=\"products-note\">The " + std::to_string(shown) +
         " most reported of " + std::to_string(summary.productsMatching) + " " + which +
         " in this period; find the others by their code.</p>";
}

std::string ProductsTable(const DashboardSummary& summary) {
  std::string html = "<section id=\"products\"><h2>Products</h2>" + ProductSearchForm(summary) +
                     ProductsNote(summary) +
                     "<table><thead><tr><th>Product</th><th class=\"n\">Reports</th><th "
                     "class=\"n\">Period before</th><th class=\"n\">Trend</th></tr></thead><tbody>";
  for (const ProductTotal& total : summary.productTotals) {
    DashboardView view = summary.view;
    view.filter.product = total.product;
    view.search.clear();
    view.after.reset();
    const bool chosen = summary.view.filter.product == total.product;
    html += std::string("<tr") + (chosen ? " class=\"chosen\"" : "") + "><td><a href=\"/?" +
            Html(FilterQuery(view)) + "\">" + Html(total.product) + "</a></td><td class=\"n\">" +
            std::to_string(total.total) + "</td><td class=\"n\">" +
            (total.previousTotal ? std::to_string(*total.previousTotal) : std::string("")) +
            "</td><td class=\"n\">" + Html(TrendText(total)) + "</td></tr>";
  }
  if (summary.productTotals.empty()) {
    html += std::string("<tr><td colspan=\"4\">") +
            (summary.view.productSearch.empty() ? "No reports in this period."
                                                : "No product with that in its code has reports "
                                                  "in this period.") +
            "</td></tr>";
  }
  html += "</tbody></table></section>";
  return html;
}

std::string DaysSection(const DashboardSummary& summary) {
  const std::string title = summary.daysPerBar == 1
                                ? std::string("Reports per day")
                                : "Reports per " + std::to_string(summary.daysPerBar) + " days";
  std::string html = "<section id=\"days\"><h2>" + title + "</h2>";
  // A bar's link narrows the page to its days (a run of days for a long period's bars).
  std::vector<std::string> links;
  for (const DayTotal& day : summary.days) {
    links.push_back(ViewHref(WithDays(summary.view, day.day, day.day + summary.daysPerBar - 1)));
  }
  html += DayChart(title, summary.days, VersionMarkers(summary), links);
  html += "<details><summary>Numbers</summary><table><thead><tr><th>" +
          std::string(summary.daysPerBar == 1 ? "Day (" : "From (") +
          Html(ZoneLabel(summary.view.filter)) + ")" +
          "</th>"
          "<th class=\"n\">Reports</th></tr></thead><tbody>";
  for (const DayTotal& day : summary.days) {
    // A year is 366 rows: the counts are right-aligned by the style sheet rather than a class
    // per cell, and the cells' and rows' end tags, which HTML lets a table leave out, are.
    html += "<tr><td>" + FormatUtcDay(day.day) + "<td>" + std::to_string(day.count);
  }
  html += "</tbody></table></details>" +
          CountsExportLinks(summary.view, CountDimensions{false, false, false, false}) +
          "</section>";
  return html;
}

std::string ReasonsSection(const DashboardSummary& summary) {
  // "Other" with nothing typed is what the dialog sends when the user presses Enter or closes
  // it: no answer, a row of its own as on the cards, so that "Other" is those who typed one. No
  // filter tells the two apart, so that row links nowhere (the "Other" row's filter holds both).
  const int other = static_cast<int>(Reason::Other);
  std::vector<BarRow> rows;
  for (const ReasonTotal& reason : summary.reasons) {
    const std::string href = ViewHref(WithReason(summary.view, reason.reason));
    if (reason.reason != other) {
      rows.push_back(BarRow{ReasonLabel(reason.reason), reason.count, href, ""});
      continue;
    }
    const std::int64_t noAnswer =
        std::clamp<std::int64_t>(summary.shares.period.noAnswer, 0, reason.count);
    rows.push_back(BarRow{"Other, typed", reason.count - noAnswer, href,
                          "Show only Other (typed, and no answer given)"});
    rows.push_back(BarRow{"No answer given", noAnswer, "", ""});
  }
  return "<section id=\"reasons\"><h2>Reasons</h2>" +
         HorizontalBarChart("Reasons", rows, summary.total) +
         CountsExportLinks(summary.view, CountDimensions{false, true, false, false}) + "</section>";
}

// The column and bar label of a Windows version, or of the other values together.
std::string SystemLabel(const DashboardSummary& summary, const OsTotal& os) {
  return os.other ? OtherSystemsLabel(summary.otherSystems) : os.os;
}

std::string SystemsSection(const DashboardSummary& summary) {
  std::vector<BarRow> rows;
  for (const OsTotal& os : summary.systemTotals) {
    // The other values together are no one value to filter by.
    rows.push_back(BarRow{SystemLabel(summary, os), os.count,
                          os.other ? std::string() : ViewHref(WithOs(summary.view, os.os)), ""});
  }
  return "<section id=\"systems\"><h2>Windows versions</h2>" +
         HorizontalBarChart("Windows versions", rows, summary.total) +
         CountsExportLinks(summary.view, CountDimensions{false, false, true, false}) + "</section>";
}

// The Windows columns of the reason-by-Windows table that a phone and a middling screen keep; the
// rest are one column of their sum there (dashboard.css picks by the width), so that the table
// fits instead of scrolling sideways.
constexpr std::size_t NarrowCrossColumns = 3, MediumCrossColumns = 6;

std::string CrossTable(const DashboardSummary& summary) {
  // A column per entry of the systems chart, keyed by the OS name; the other values together
  // by nullopt.
  std::vector<std::optional<std::string>> systems;
  for (const OsTotal& os : summary.systemTotals) {
    systems.push_back(os.other ? std::nullopt : std::optional<std::string>(os.os));
  }
  // Each column's rank among the named versions by reports; the other values' entry ranks last,
  // being a sum already.
  std::vector<std::size_t> byCount;
  for (std::size_t i = 0; i < summary.systemTotals.size(); ++i) {
    if (!summary.systemTotals[i].other) byCount.push_back(i);
  }
  std::stable_sort(byCount.begin(), byCount.end(), [&](std::size_t a, std::size_t b) {
    return summary.systemTotals[a].count > summary.systemTotals[b].count;
  });
  std::vector<std::size_t> rank(systems.size(), byCount.size());
  for (std::size_t i = 0; i < byCount.size(); ++i) rank[byCount[i]] = i;
  // "rest": left out on a phone; "far": left out on a middling screen too.
  const auto columnClass = [&](std::size_t i) {
    return std::string(rank[i] < NarrowCrossColumns   ? "n"
                       : rank[i] < MediumCrossColumns ? "n rest"
                                                      : "n rest far");
  };
  const bool narrowSum = systems.size() > NarrowCrossColumns;
  const bool mediumSum = systems.size() > MediumCrossColumns;
  std::map<std::pair<int, std::optional<std::string>>, std::int64_t> cells;
  std::set<int> reasons;
  for (const ReasonOsTotal& cell : summary.reasonBySystem) {
    cells[{cell.reason, cell.other ? std::nullopt : std::optional<std::string>(cell.os)}] =
        cell.count;
    reasons.insert(cell.reason);
  }
  std::string html =
      "<section id=\"cross\"><h2>Reason by Windows version</h2><div class=\"wide\"><table>"
      "<thead><tr><th>Reason</th>";
  for (std::size_t i = 0; i < summary.systemTotals.size(); ++i) {
    const OsTotal& os = summary.systemTotals[i];
    const std::string label = Html(SystemLabel(summary, os));
    html +=
        "<th class=\"" + columnClass(i) + "\">" +
        (os.other ? label
                  : "<a href=\"" + ViewHref(WithOs(summary.view, os.os)) + "\">" + label + "</a>") +
        "</th>";
  }
  if (mediumSum) html += "<th class=\"n sum medium\">Others</th>";
  if (narrowSum) html += "<th class=\"n sum narrow\">Others</th>";
  html += "</tr></thead><tbody>";
  // The seven in their order, then the texts that are none of them, as in the reasons chart.
  std::vector<int> order(reasons.begin(), reasons.end());
  if (!order.empty() && order.front() == UnknownReason) order.push_back(UnknownReason);
  if (!order.empty() && order.front() == UnknownReason) order.erase(order.begin());
  for (int reason : order) {
    html += "<tr><th><a href=\"" + ViewHref(WithReason(summary.view, reason)) + "\">" +
            Html(ReasonLabel(reason)) + "</a></th>";
    std::int64_t rest = 0, far = 0;
    for (std::size_t i = 0; i < systems.size(); ++i) {
      const auto found = cells.find({reason, systems[i]});
      const std::int64_t count = found == cells.end() ? 0 : found->second;
      if (rank[i] >= NarrowCrossColumns) rest += count;
      if (rank[i] >= MediumCrossColumns) far += count;
      html += "<td class=\"" + columnClass(i) + "\">" + std::to_string(count) + "</td>";
    }
    if (mediumSum) html += "<td class=\"n sum medium\">" + std::to_string(far) + "</td>";
    if (narrowSum) html += "<td class=\"n sum narrow\">" + std::to_string(rest) + "</td>";
    html += "</tr>";
  }
  html += "</tbody></table></div>" +
          CountsExportLinks(summary.view, CountDimensions{false, true, true, false}) + "</section>";
  return html;
}

std::string TypedSection(const DashboardSummary& summary) {
  const DashboardView& view = summary.view;
  std::string html =
      "<section id=\"typed\"><h2>Typed reasons (\u201cOther\u201d)</h2>"
      "<form id=\"search\" method=\"get\" action=\"/#typed\">";
  for (const auto& [key, value] : ParseFormQuery(FilterQuery(view))) {
    html += "<input type=\"hidden\" name=\"" + Html(key) + "\" value=\"" + Html(value) + "\">";
  }
  html += "<label>Search <input type=\"search\" name=\"q\" value=\"" + Html(view.search) +
          "\"></label><button type=\"submit\">Search</button></form>";
  html += "<table><thead><tr><th>Day (" + Html(ZoneLabel(view.filter)) +
          ")</th><th>Product</th><th>Windows</th><th>Text</th>"
          "<th class=\"n\">Times</th></tr></thead><tbody>";
  for (const TypedText& text : summary.typed.rows) {
    // The product as its code was sent, version and all: the same text of two versions is
    // two rows.
    const std::string product =
        text.version.empty() ? text.product : text.product + " " + text.version;
    html += "<tr><td>" + TypedTextDate(view.filter, text) + "</td><td>" + Html(product) +
            "</td><td>" + Html(text.os) + "</td><td class=\"text\">" +
            (text.text.empty() ? std::string("<i>(empty)</i>") : ShownTextHtml(text.text)) +
            "</td><td class=\"n\">" + std::to_string(text.count) + "</td></tr>";
  }
  if (summary.typed.rows.empty()) html += "<tr><td colspan=\"5\">No typed texts.</td></tr>";
  html += "</tbody></table><p class=\"paging\">";
  if (view.after) {
    DashboardView first = view;
    first.after.reset();
    html += "<a id=\"newest\" href=\"/?" + Html(ViewQuery(first)) + "#typed\">Newest</a> ";
  }
  if (summary.typed.next) {
    DashboardView next = view;
    next.after = summary.typed.next;
    html += "<a id=\"older\" rel=\"next\" href=\"/?" + Html(ViewQuery(next)) + "#typed\">Older</a>";
  }
  html += "</p></section>";
  return html;
}

// The chart of shares, its link turning the overlay of the period before on or off, and the
// counts it is drawn from (by reason and day) at its end, inside the section.
std::string SharesSection(const DashboardSummary& summary) {
  DashboardView toggled = summary.view;
  toggled.overlayPrevious = !toggled.overlayPrevious;
  std::string html =
      ShareTrendSection(summary.shares, summary.view.overlayPrevious, VersionMarkers(summary),
                        "/?" + ViewQuery(toggled) + "#shares", ZoneLabel(summary.view.filter));
  const std::string end = "</section>";
  if (html.size() >= end.size() && html.compare(html.size() - end.size(), end.size(), end) == 0) {
    html.insert(html.size() - end.size(),
                CountsExportLinks(summary.view, CountDimensions{false, true, false, false}));
  }
  return html;
}

std::string EmptyDatabase() {
  return "<section id=\"empty\"><h2>No reports yet</h2><p>This server stores what "
         "Uninstall.exe sends to <code>/stat/uninstall.php</code>. Build the program with this "
         "server's host name (and port, when it is not 80):</p><pre>cmake --preset "
         "windows-release -DSTATS_HOST=your.host\ncmake --build --preset windows-release</pre>"
         "<p>or fill the database with demo data: <code>uninstall-stats generate --database "
         "\u2026 --reports 10000</code>.</p></section>";
}

}  // namespace

std::string SummaryPage(const DashboardSummary& summary) {
  std::string html = Head("Why people uninstall");
  html += "<header>";
  if (!summary.shared) {
    html +=
        "<form id=\"sign-out\" method=\"post\" action=\"/logout\"><button "
        "type=\"submit\">Sign out</button></form>";
  }
  html += "<h1>Why people uninstall</h1><p class=\"note\" id=\"zone\">" +
          Html(ZoneNote(summary.view.filter, summary.today)) + "</p></header><main>";
  if (summary.databaseEmpty) return html + EmptyDatabase() + "</main></body></html>";
  html += FindingsPart(summary.findings);
  html += FilterForm(summary) + FilterChipsPart(summary.view);
  if (!summary.shares.runs.empty()) html += HeadlineCardsPart(summary.shares);
  const std::string query = Html(FilterQuery(summary.view));
  const std::string exportQuery = Html(ExportQuery(summary.view));
  const ReportFilter& filter = summary.view.filter;
  html += "<p id=\"overview\"><strong id=\"total\">" + std::to_string(summary.total) +
          "</strong> reports" + (filter.product ? " of " + Html(*filter.product) : "") +
          (filter.version ? ", version " + Html(VersionLabel(*filter.version)) : "") + ", " +
          PeriodText(summary) + " (" + Html(ZoneLabel(filter)) + ").";
  if (summary.shared) {
    html += " <span id=\"shared\">A read-only view shared by the maker.</span></p>";
  } else {
    html += " <a id=\"export-csv\" href=\"/export.csv?" + exportQuery +
            "\" download>CSV</a> <a id=\"export-json\" href=\"/export.json?" + exportQuery +
            "\" download>JSON lines</a> <a id=\"api\" href=\"/api/summary?" + query +
            "\">API</a></p>";
  }
  // The breakdowns side by side on a wide screen, one under the other on a narrow one
  // (dashboard.css): the chart of days and the wide tables take a whole row of the grid, and so
  // does any section of it with class="span"; the narrower sections fill a column each.
  html += "<div id=\"breakdowns\">";
  html += DaysSection(summary);
  html += ReasonsSection(summary);
  html += SystemsSection(summary);
  // A shared page names no other product.
  if (!summary.shared) html += ProductsTable(summary);
  if (!summary.shares.runs.empty()) html += SharesSection(summary);
  html += VersionsSection(summary);
  html += CrossTable(summary);
  html += "</div><div id=\"texts\">";
  html += CommonTextsSection(summary);
  html += TypedSection(summary);
  html += "</div></main></body></html>";
  return html;
}

std::string LoginPage(std::string_view error) {
  std::string html = Head("Sign in: uninstall statistics");
  html +=
      "<main class=\"login\"><h1>Uninstall statistics</h1><form method=\"post\" "
      "action=\"/login\"><label>Access token <input type=\"password\" name=\"token\" "
      "autocomplete=\"current-password\" autofocus required></label><button "
      "type=\"submit\">Sign in</button></form>";
  if (!error.empty()) html += "<p class=\"error\">" + Html(error) + "</p>";
  html +=
      "<p class=\"note\">The token is in the file given to the server as "
      "<code>--dashboard-token-file</code>.</p></main></body></html>";
  return html;
}

}  // namespace stats
