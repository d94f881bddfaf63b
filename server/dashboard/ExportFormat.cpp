#include "ExportFormat.h"

#include <nlohmann/json.hpp>

#include "Reason.h"
#include "UtcDate.h"

namespace stats {

namespace {

std::string ReasonColumn(const StoredReport& report) {
  if (!report.reason || *report.reason < 0 || *report.reason >= ReasonCount) return "";
  return ReasonName(static_cast<Reason>(*report.reason));
}

void AppendCsv(const StoredReport& report, std::string& out) {
  out += std::to_string(report.id);
  out += ',';
  out += FormatUtcTime(report.receivedAtMs);
  out += ',';
  out += FormatUtcDay(report.day);
  out += ',';
  out += CsvCell(report.product);
  out += ',';
  out += CsvCell(ReasonColumn(report));
  out += ',';
  out += CsvCell(report.reasonText);
  out += ',';
  if (report.typedText) out += CsvCell(*report.typedText);
  out += ',';
  out += CsvCell(report.os);
  out += "\r\n";
}

void AppendJson(const StoredReport& report, std::string& out) {
  nlohmann::ordered_json line;
  line["id"] = report.id;
  line["time"] = FormatUtcTime(report.receivedAtMs);
  line["day"] = FormatUtcDay(report.day);
  line["product"] = report.product;
  line["reason"] = ReasonColumn(report);
  line["reason_text"] = report.reasonText;
  line["typed_text"] = report.typedText ? nlohmann::ordered_json(*report.typedText) : nullptr;
  line["os"] = report.os;
  // The stored texts are valid UTF-8 (the decoder replaces what does not decode); replacing
  // keeps a line whole should a database edited by hand hold something else.
  out += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += '\n';
}

}  // namespace

std::string CsvCell(std::string_view text) {
  std::string cell;
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    cell += '\'';
  }
  cell += text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string ExportHeader(ExportFormat format) {
  if (format == ExportFormat::JsonLines) return "";
  return "id,time,day,product,reason,reason_text,typed_text,os\r\n";
}

void AppendExportRow(ExportFormat format, const StoredReport& report, std::string& out) {
  if (format == ExportFormat::Csv) {
    AppendCsv(report, out);
  } else {
    AppendJson(report, out);
  }
}

const char* ExportContentType(ExportFormat format) {
  return format == ExportFormat::Csv ? "text/csv; charset=utf-8" : "application/x-ndjson";
}

}  // namespace stats
