/*
 * Turns the summary's page of common texts into JSON, numbering the rows onward from the count
 * before the page.
 */
#include "CommonTextsJson.h"

#include "UtcDay.h"

namespace stats {

nlohmann::ordered_json CommonTextsJson(const DashboardSummary& summary) {
  using Json = nlohmann::ordered_json;
  const CommonTextPage& common = summary.common;
  Json json;
  json["search"] = summary.view.search;
  json["groups"] = common.groups;
  json["counted_from"] =
      common.countedFromDay ? Json(FormatUtcDay(*common.countedFromDay)) : Json(nullptr);
  json["counted_from_part_of_day"] = common.partDay;
  // This reference holds only until another key is added to json: ordered_json keeps its members
  // in a vector, which may move them as it grows. So "next" is set after the loop.
  Json& rows = json["rows"] = Json::array();
  std::int64_t rank = common.before;
  for (const CommonText& text : common.rows) {
    const ShownText shown = ShownTypedText(text.text);
    rows.push_back({{"rank", ++rank},
                    {"text", shown.text},
                    {"text_omitted_bytes", shown.omittedBytes},
                    {"count", text.count},
                    {"first_day", FormatUtcDay(text.firstDay)},
                    {"last_day", FormatUtcDay(text.lastDay)}});
  }
  json["next"] = common.next ? Json(FormatCommonCursor(*common.next)) : Json(nullptr);
  return json;
}

}  // namespace stats
