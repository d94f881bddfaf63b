/*
 * Gathers a week's figures from a ReportReader into one DigestContent and writes that as a subject
 * line, a plain text and an HTML page. ReadDigest does all the reading, and the writers work from
 * the filled struct alone. DigestText and DigestHtml build the same sections in the same order
 * separately, so a change to one usually needs its counterpart in the other. Stored texts stay raw
 * in the struct and are escaped only while the HTML is built.
 */
#include "Digest.h"

#include <algorithm>

#include "DashboardSummary.h"
#include "FindingMessage.h"
#include "FindingReading.h"
#include "HtmlText.h"
#include "ShareOf.h"
#include "UtcDay.h"

namespace stats {

namespace {

// "31 %" of a count of a total.
std::string PercentOf(std::int64_t count, std::int64_t total) {
  return PercentText(ShareOf(count, total), false);
}

// "684 reports (+12 % against the week before)".
std::string ReportsLine(const ProductTotal& total) {
  const std::string trend = TrendText(total);
  // The trend can be empty, and the brackets then go with it.
  return std::to_string(total.total) + (total.total == 1 ? " report" : " reports") +
         (trend.empty() ? "" : " (" + trend + " against the week before)");
}

// A typed text on one line of at most 200 bytes, cut at a character's start.
std::string OneLine(const std::string& text) {
  std::string line;
  // Each break becomes one space, so the byte length does not change.
  for (const char c : text) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  if (line.size() <= 200) return line;
  // UTF-8 continuation bytes have 10 as their top bits. If a three-byte character starts at byte
  // 199, the cut moves from 200 back to 199 and the character is dropped whole. The ellipsis comes
  // on top of the 200 bytes.
  std::size_t cut = 200;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "\u2026";
}

std::string CountOf(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " report" : " reports");
}

}  // namespace

DigestContent ReadDigest(ReportReader& reader, const DigestWeek& week,
                         const std::string& dashboardUrl) {
  DigestContent digest;
  digest.week = week;
  digest.dashboardUrl = dashboardUrl;
  // Both days belong to the week. The same filter serves the product totals, the report count and
  // the typed texts.
  ReportFilter filter;
  filter.sinceDay = week.firstDay;
  filter.untilDay = week.lastDay;
  ProductQuery query;
  query.limit = DigestProductsAtMost;
  ProductPage page = reader.ProductTotals(filter, query);
  // Taken from the page's own count, not from its rows, which stop at DigestProductsAtMost.
  digest.productsInAll = page.matching;
  // Asked for separately because adding up the rows would miss products beyond the limit.
  digest.reports = reader.CountReports(filter);
  for (ProductTotal& total : page.rows) {
    DigestProduct product;
    // A copy, since the shared filter must stay open to all products for the reads that follow.
    ReportFilter ofProduct = filter;
    ofProduct.product = total.product;
    std::vector<ReasonTotal> reasons = reader.Totals(ofProduct).reasons;
    // Stable, so reasons with equal counts keep the reader's order: counts of 5, 9, 5 and 2 become
    // 9, 5, 5, and the 2 is cut off below.
    std::stable_sort(reasons.begin(), reasons.end(),
                     [](const ReasonTotal& a, const ReasonTotal& b) { return a.count > b.count; });
    // The test matters: resize on a shorter list would add empty reasons.
    if (reasons.size() > DigestReasonsShown) reasons.resize(DigestReasonsShown);
    product.reasons = std::move(reasons);
    // Moved only now, after total.product has been used for the filter above.
    product.total = std::move(total);
    digest.products.push_back(std::move(product));
  }
  digest.findings = ReadFindings(reader, DaysEndingOn(week.lastDay), std::nullopt);
  // The rows of typed_texts are per product, day and Windows version: one page of the newest
  // (bounded) is made distinct by product and text here, their counts added up. An empty text
  // ("Other" with nothing typed) says nothing.
  TypedTextQuery texts;
  texts.limit = DigestTextRowsRead;
  for (TypedText& row : reader.TypedTexts(filter, texts).rows) {
    if (row.text.empty()) continue;
    // A linear search is enough, as at most DigestTextsAtMost entries are held.
    const auto same = std::find_if(digest.texts.begin(), digest.texts.end(), [&](const auto& t) {
      return t.product == row.product && t.text == row.text;
    });
    // The loop goes on once the list is full: an eleventh text is dropped, but a later row of a
    // text already held still adds to its count.
    if (same != digest.texts.end()) {
      same->count += row.count;
    } else if (digest.texts.size() < DigestTextsAtMost) {
      digest.texts.push_back(std::move(row));
    }
  }
  return digest;
}

std::string DigestSubject(const DigestContent& digest) {
  return "Uninstall statistics, " + FormatUtcDay(digest.week.firstDay) + " to " +
         FormatUtcDay(digest.week.lastDay);
}

std::string DigestText(const DigestContent& digest) {
  std::string text = DigestSubject(digest) + " (UTC)\n\n" + CountOf(digest.reports) + " of " +
                     std::to_string(digest.productsInAll) +
                     (digest.productsInAll == 1 ? " product" : " products") + " this week.\n";
  for (const DigestProduct& product : digest.products) {
    text += "\n" + product.total.product + ": " + ReportsLine(product.total) + "\n ";
    for (std::size_t i = 0; i < product.reasons.size(); ++i) {
      // The first reason's space completes the two-space indent begun above. Shares are of the
      // product's whole total, so the reasons shown may add up to less than 100 %.
      text += (i == 0 ? " " : ", ") + ReasonLabel(product.reasons[i].reason) + " " +
              PercentOf(product.reasons[i].count, product.total.total);
    }
    text += "\n";
  }
  text += "\nWhat changed\n";
  if (digest.findings.empty()) text += "  No reason's share rose significantly.\n";
  for (const Finding& finding : digest.findings) {
    text += "  " + finding.product + ": " + FindingSentence(finding) + "\n";
  }
  text += "\nNewest typed texts\n";
  if (digest.texts.empty()) text += "  None this week.\n";
  for (const TypedText& typed : digest.texts) {
    // OneLine keeps line breaks typed by a user from breaking up the list.
    text +=
        "  \"" + OneLine(typed.text) + "\" (" + typed.product + ", " + CountOf(typed.count) + ")\n";
  }
  text += "\nThe dashboard: " + digest.dashboardUrl + "\n";
  return text;
}

std::string DigestHtml(const DigestContent& digest) {
  std::string html = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     Html(DigestSubject(digest)) + "</title></head><body><h1>" +
                     Html(DigestSubject(digest)) + " (UTC)</h1><p>" +
                     Html(CountOf(digest.reports)) + " of " + std::to_string(digest.productsInAll) +
                     (digest.productsInAll == 1 ? " product" : " products") +
                     " this week.</p><table><thead><tr><th>Product</th><th>Reports</th>"
                     "<th>Most common reasons</th></tr></thead><tbody>";
  for (const DigestProduct& product : digest.products) {
    // Escaped as a whole after the link is built, because an & between query parameters must be
    // written as an entity inside an attribute.
    html += "<tr><td><a href=\"" +
            Html(ProductViewLink(digest.dashboardUrl, product.total.product)) + "\">" +
            Html(product.total.product) + "</a></td><td>" + Html(ReportsLine(product.total)) +
            "</td><td>";
    for (std::size_t i = 0; i < product.reasons.size(); ++i) {
      html += (i == 0 ? "" : ", ") + Html(ReasonLabel(product.reasons[i].reason)) + " " +
              Html(PercentOf(product.reasons[i].count, product.total.total));
    }
    html += "</td></tr>";
  }
  html += "</tbody></table><h2>What changed</h2>";
  if (digest.findings.empty()) html += "<p>No reason's share rose significantly.</p>";
  // Opened and closed under the same test, so with no findings the paragraph stands alone.
  if (!digest.findings.empty()) html += "<ul>";
  for (const Finding& finding : digest.findings) {
    // The sentence comes in two parts here so that the em tags can go around the reason after each
    // part is escaped.
    const FindingWords words = DescribeFinding(finding);
    html += "<li>" + Html(finding.product) + ": <em>" + Html(words.reason) + "</em>" +
            Html(words.rest) + "</li>";
  }
  if (!digest.findings.empty()) html += "</ul>";
  html += "<h2>Newest typed texts</h2>";
  if (digest.texts.empty()) html += "<p>None this week.</p>";
  if (!digest.texts.empty()) html += "<ul>";
  for (const TypedText& typed : digest.texts) {
    // Shortened before escaping; the other way round, the cut could split an entity such as &amp;.
    html += "<li>\u201c" + Html(OneLine(typed.text)) + "\u201d (" + Html(typed.product) + ", " +
            Html(CountOf(typed.count)) + ")</li>";
  }
  if (!digest.texts.empty()) html += "</ul>";
  html += "<p><a href=\"" + Html(digest.dashboardUrl) + "\">The dashboard</a></p></body></html>";
  return html;
}

}  // namespace stats
