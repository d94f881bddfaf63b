/*
 * Parses which split of the counts is wanted, writes that split as CSV or JSON, and builds the
 * links that ask for it. ColumnNames fixes the column order once, and CountsBody writes its header
 * from those names and its rows in the same order. The body is appended to the caller's string
 * piece by piece, so an export need not be held whole.
 */
#include "CountsExport.h"

#include "HtmlText.h"
#include "JsonText.h"
#include "Reason.h"
#include "UtcDay.h"

namespace stats {

namespace {

std::string ReasonColumn(int reason) {
  // The range is tested before the cast, so a number outside the enum gives an empty cell instead
  // of reaching ReasonName.
  if (reason < 0 || reason >= ReasonCount) return "";
  return ReasonName(static_cast<Reason>(reason));
}

// Row writes its cells in this same order; a new dimension must be added at the same place in
// both, or CSV values slip under the wrong heading.
std::vector<std::string> ColumnNames(const CountRowsQuery& query) {
  std::vector<std::string> names{query.step == CountStep::Day ? "day" : "week"};
  if (query.group.product) names.emplace_back("product");
  if (query.group.version) names.emplace_back("version");
  if (query.group.reason) names.emplace_back("reason");
  if (query.group.os) names.emplace_back("os");
  names.emplace_back("count");
  return names;
}

}  // namespace

// Keys other than by and group are passed over, since the page's filters share the query. When a
// key is repeated, the last one wins.
std::variant<CountsExportChoice, std::string> ParseCountsChoice(std::string_view query) {
  CountsExportChoice choice;
  for (const auto& [key, value] : ParseFormQuery(query)) {
    if (key == "by") {
      if (value == "day") {
        choice.query.step = CountStep::Day;
      } else if (value == "week") {
        choice.query.step = CountStep::Week;
      } else {
        return std::string("by is day or week.\n");
      }
    } else if (key == "group") {
      // A group key replaces the default instead of adding to it. For "product,os" the loop takes
      // product, then os, and leaves the other two off; an empty value never enters the loop, so
      // only the day or week remains.
      CountDimensions group{false, false, false, false};
      std::string_view rest = value;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (name == "product") {
          group.product = true;
        } else if (name == "reason") {
          group.reason = true;
        } else if (name == "os") {
          group.os = true;
        } else if (name == "version") {
          group.version = true;
        } else if (!name.empty()) {
          return std::string(
              "group is a comma-separated list of product, version, reason and os.\n");
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      choice.query.group = group;
    }
  }
  return choice;
}

std::string CountsChoiceQuery(CountStep step, const CountDimensions& group) {
  std::string names;
  const auto add = [&names](bool on, const char* name) {
    if (!on) return;
    if (!names.empty()) names += ',';
    names += name;
  };
  add(group.product, "product");
  add(group.version, "version");
  add(group.reason, "reason");
  add(group.os, "os");
  // The group key is written even when no dimension is on: left out, it would be read back as the
  // default of all four.
  return std::string("by=") + (step == CountStep::Day ? "day" : "week") +
         "&group=" + FormEncode(names);
}

CountsBody::CountsBody(const CountRowsQuery& query, bool csv)
    : query_(query), csv_(csv), names_(ColumnNames(query)) {}

void CountsBody::Head(std::string& out) const {
  if (csv_) {
    for (std::size_t i = 0; i < names_.size(); ++i) out += (i ? "," : "") + names_[i];
    out += "\r\n";
    return;
  }
  out += std::string("{\"by\":\"") + (query_.step == CountStep::Day ? "day" : "week") +
         "\",\"columns\":[";
  // The names are fixed words from ColumnNames, so they need no JSON escaping.
  for (std::size_t i = 0; i < names_.size(); ++i) out += (i ? ",\"" : "\"") + names_[i] + "\"";
  out += "],\"rows\":[";
}

void CountsBody::Row(const CountRow& row, std::string& out) {
  if (csv_) {
    out += FormatUtcDay(row.firstDay);
    if (query_.group.product) out += "," + CsvCell(row.product);
    if (query_.group.version) out += "," + CsvCell(row.version);
    if (query_.group.reason) out += "," + CsvCell(ReasonColumn(row.reason));
    if (query_.group.os) out += "," + CsvCell(row.os);
    out += "," + std::to_string(row.count) + "\r\n";
    return;
  }
  // The comma goes before each object but the first, because a row cannot know whether another
  // follows. As first_ is never set back, one CountsBody serves one export.
  out += first_ ? "{\"" : ",{\"";
  first_ = false;
  out += names_.front() + "\":\"" + FormatUtcDay(row.firstDay) + "\"";
  if (query_.group.product) {
    out += ",\"product\":";
    AppendJsonString(row.product, out);
  }
  if (query_.group.version) {
    out += ",\"version\":";
    AppendJsonString(row.version, out);
  }
  if (query_.group.reason) {
    out += ",\"reason\":";
    AppendJsonString(ReasonColumn(row.reason), out);
  }
  if (query_.group.os) {
    out += ",\"os\":";
    AppendJsonString(row.os, out);
  }
  out += ",\"count\":" + std::to_string(row.count) + "}";
}

void CountsBody::Tail(std::string& out) const {
  // Closes the array and the object that Head opened, so it is needed even when there were no
  // rows; CSV has nothing to close.
  if (!csv_) out += "]}\n";
}

std::string CountsExportLinks(const DashboardView& view, const CountDimensions& group) {
  const std::string query =
      Html(FilterQuery(view) + "&" + CountsChoiceQuery(CountStep::Day, group));
  return "<p class=\"note counts\">Counts per day: <a href=\"/export/counts.csv?" + query +
         "\" download>CSV</a> <a href=\"/export/counts.json?" + query + "\">JSON</a></p>";
}

}  // namespace stats
