#include "ExportFormat.h"

#include <algorithm>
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

// A JSON string of `text`. Plain ASCII without quotes, backslashes or control characters is
// written as it is; anything else goes through nlohmann-json, which escapes it and replaces bytes
// that are not UTF-8 (the stored texts are UTF-8, as the decoder makes them; a database edited by
// hand might hold something else, and a line must stay whole).
void AppendJsonString(std::string_view text, std::string& out) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

void AppendJson(const StoredReport& report, std::string& out) {
  out += "{\"id\":";
  out += std::to_string(report.id);
  out += ",\"time\":\"";
  out += FormatUtcTime(report.receivedAtMs);
  out += "\",\"day\":\"";
  out += FormatUtcDay(report.day);
  out += "\",\"product\":";
  AppendJsonString(report.product, out);
  out += ",\"reason\":";
  AppendJsonString(ReasonColumn(report), out);
  out += ",\"reason_text\":";
  AppendJsonString(report.reasonText, out);
  out += ",\"typed_text\":";
  if (report.typedText) {
    AppendJsonString(*report.typedText, out);
  } else {
    out += "null";
  }
  out += ",\"os\":";
  AppendJsonString(report.os, out);
  out += "}\n";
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
