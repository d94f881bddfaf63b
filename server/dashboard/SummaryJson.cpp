/*
 * Writes a finished DashboardSummary as one JSON text without changing it. The keys come out in
 * the order they are added here, since ordered_json keeps insertion order. Findings, common texts,
 * shares and versions are built by their own helpers, and the whole object is dumped once at the
 * end.
 */
#include "SummaryJson.h"

#include <nlohmann/json.hpp>

#include "CommonTextsJson.h"
#include "FindingObject.h"
#include "JsonText.h"
#include "ShareOf.h"
#include "ShareTrendJson.h"
#include "UtcDay.h"
#include "VersionsJson.h"
#include "ViewZone.h"

namespace stats {

namespace {

// Null stands for a filter that is not set, which keeps it apart from one set to an empty string.
nlohmann::ordered_json Optional(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string SummaryJson(const DashboardSummary& summary) {
  using Json = nlohmann::ordered_json;
  const ReportFilter& filter = summary.view.filter;
  Json json;
  json["days_are"] = ZoneLabel(filter);
  json["filter"] = {
      {"product", Optional(filter.product)},
      {"period", summary.view.period},
      {"since", filter.sinceDay ? Json(FormatUtcDay(*filter.sinceDay)) : Json(nullptr)},
      {"until", filter.untilDay ? Json(FormatUtcDay(*filter.untilDay)) : Json(nullptr)},
      {"os", Optional(filter.os)},
      {"reason", filter.reason ? Json(ReasonLabel(*filter.reason)) : Json(nullptr)},
      {"version", Optional(filter.version)},
  };
  json["total"] = summary.total;
  // ordered_json holds its members in a vector, so adding a key can move the earlier ones and
  // leave this reference dangling. Each list must therefore be filled before the next key is added
  // to json, here and below.
  Json& findings = json["findings"] = Json::array();
  for (const Finding& finding : summary.findings) findings.push_back(FindingObject(finding));
  // The products list: the most reported first, at most ProductsPerPage; the others through
  // product_search.
  json["product_search"] = summary.view.productSearch;
  json["products_matching"] = summary.productsMatching;
  Json& products = json["products"] = Json::array();
  for (const ProductTotal& total : summary.productTotals) {
    products.push_back(
        {{"product", total.product},
         {"total", total.total},
         {"previous_total", total.previousTotal ? Json(*total.previousTotal) : Json(nullptr)}});
  }
  // Each day listed below is the first of a run this long: with 7, an entry dated the 1st also
  // covers the 2nd to the 7th.
  json["days_per_entry"] = summary.daysPerBar;
  Json& days = json["days"] = Json::array();
  for (const DayTotal& day : summary.days) {
    days.push_back({{"day", FormatUtcDay(day.day)}, {"count", day.count}});
  }
  Json& reasons = json["reasons"] = Json::array();
  for (const ReasonTotal& reason : summary.reasons) {
    // The index is the number the page's Reason filter sends for this reason; the label is the
    // text to show.
    reasons.push_back({{"reason", ReasonLabel(reason.reason)},
                       {"index", reason.reason},
                       {"count", reason.count},
                       {"share", ShareOf(reason.count, summary.total)}});
  }
  Json& systems = json["systems"] = Json::array();
  // The values outside the program's Windows names are one entry with "os": null and
  // "other_values": how many distinct values it adds up.
  for (const OsTotal& os : summary.systemTotals) {
    Json entry = {{"os", os.other ? Json(nullptr) : Json(os.os)},
                  {"count", os.count},
                  {"share", ShareOf(os.count, summary.total)}};
    if (os.other) entry["other_values"] = summary.otherSystems;
    systems.push_back(std::move(entry));
  }
  Json& cross = json["reason_by_os"] = Json::array();
  // A reason and system without a cell get no entry here, where the page's table prints 0.
  for (const ReasonOsTotal& cell : summary.reasonBySystem) {
    cross.push_back({{"reason", ReasonLabel(cell.reason)},
                     {"os", cell.other ? Json(nullptr) : Json(cell.os)},
                     {"count", cell.count}});
  }
  Json& typed = json["typed_texts"];
  typed["search"] = summary.view.search;
  Json& rows = typed["rows"] = Json::array();
  // Each text cut as the page cuts it; "text_omitted_bytes" says how much the export adds.
  for (const TypedText& text : summary.typed.rows) {
    const ShownText shown = ShownTypedText(text.text);
    // The day of the newest report with the text, in the view's zone.
    rows.push_back({{"day", TypedTextDate(filter, text)},
                    {"product", text.product},
                    {"version", text.version},
                    {"os", text.os},
                    {"text", shown.text},
                    {"text_omitted_bytes", shown.omittedBytes},
                    {"count", text.count}});
  }
  typed["next"] = summary.typed.next ? Json(FormatCursor(*summary.typed.next)) : Json(nullptr);
  json["common_texts"] = CommonTextsJson(summary);
  json["shares"] = ShareTrendJson(summary.shares);
  AddVersionsJson(summary, json);
  // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw and
  // lose the whole reply over one bad byte in a typed text. The -1 keeps the output compact, and
  // false leaves non-ASCII characters unescaped.
  return EscapeJsonControls(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stats
