/*
 * Renders stored reports as CSV rows or JSON lines, appended to the caller's string. ExportHeader
 * comes first, then AppendExportRow hands each report to AppendCsv or AppendJson. Both write the
 * same columns in the order of the header, so a change to the columns has to be made in all three.
 * Text for CSV passes through CsvCell, which guards against formulas, replaces control characters
 * through PrintableText and quotes last; text for JSON passes through AppendJsonString.
 */
#include "ExportFormat.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "JsonText.h"
#include "Reason.h"
#include "UtcDay.h"

namespace stats {

namespace {

// The range is checked before the cast, so ReasonName is called only with a number below
// ReasonCount; a missing or unknown reason gives an empty column.
std::string ReasonColumn(const StoredReport& report) {
  if (!report.reason || *report.reason < 0 || *report.reason >= ReasonCount) return "";
  return ReasonName(static_cast<Reason>(*report.reason));
}

void AppendCsv(const StoredReport& report, ExportTarget target, std::string& out) {
  out += std::to_string(report.id);
  out += ',';
  out += FormatUtcTime(report.receivedAtMs);
  out += ',';
  out += FormatUtcDay(report.day);
  out += ',';
  out += CsvCell(report.product, target);
  out += ',';
  out += CsvCell(ReasonColumn(report), target);
  out += ',';
  out += CsvCell(report.reasonText, target);
  out += ',';
  // A missing typed text leaves the cell empty, just as an empty one does; the JSON line writes
  // null for a missing one.
  if (report.typedText) out += CsvCell(*report.typedText, target);
  out += ',';
  out += CsvCell(report.os, target);
  out += ',';
  out += CsvCell(report.version, target);
  out += "\r\n";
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
  out += ",\"version\":";
  AppendJsonString(report.version, out);
  out += "}\n";
}

}  // namespace

std::string CsvCell(std::string_view text, ExportTarget target) {
  std::string cell;
  // A spreadsheet takes a cell whose first character is one of these, or a blank and then a
  // formula, as a formula (TAB and CR count as blanks to some of them).
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  const bool formula =
      first != std::string_view::npos &&
      (text[first] == '=' || text[first] == '+' || text[first] == '-' || text[first] == '@');
  // Tests the text as it came, before PrintableText can replace a leading TAB, CR or LF. "  =1+1"
  // becomes "'  =1+1", and a plain "-5" gets the mark too.
  if (formula || (!text.empty() && (text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))) {
    cell += '\'';
  }
  cell += PrintableText(text, target == ExportTarget::Terminal);
  // Decided on the finished cell: for a terminal CR and LF are already replaced and call for no
  // quotes. A cell a"b is written as "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string PrintableText(std::string_view text, bool lineControls) {
  static const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      const bool line = byte == '\t' || byte == '\r' || byte == '\n';
      // TAB, CR and LF pass unless lineControls is set; the other C0 controls and DEL are replaced
      // either way.
      if ((byte < 0x20 && (!line || lineControls)) || byte == 0x7F) {
        out += replacement;
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    // One UTF-8 sequence: its length from the lead byte, the smallest value of that length
    // (so that an overlong form is refused), and no surrogate or value past U+10FFFF.
    std::size_t length = 0;
    std::uint32_t code = 0, least = 0;
    // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF. They
    // match no branch, nor does a stray continuation byte, so length stays 0 and the byte is
    // refused.
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2, code = byte & 0x1F, least = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3, code = byte & 0x0F, least = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4, code = byte & 0x07, least = 0x10000;
    }
    bool valid = length != 0 && i + length <= text.size();
    // Each continuation byte adds its low six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC,
    // which is not below 0x800 and so passes.
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      out += replacement;
      // Skips one byte only, so that whatever follows a broken lead is read afresh: C3 41 gives
      // U+FFFD and then "A".
      ++i;
    } else if (code >= 0x80 && code <= 0x9F) {
      out += replacement;  // a C1 control
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string ExportHeader(ExportFormat format) {
  // JSON lines need no header, since each row carries its column names.
  if (format == ExportFormat::JsonLines) return "";
  // The version last, so that a reader of the columns before it by position reads them still.
  return "id,time,day,product,reason,reason_text,typed_text,os,version\r\n";
}

void AppendExportRow(ExportFormat format, const StoredReport& report, std::string& out,
                     ExportTarget target) {
  if (format == ExportFormat::Csv) {
    AppendCsv(report, target, out);
  } else {
    AppendJson(report, out);
  }
}

const char* ExportContentType(ExportFormat format) {
  return format == ExportFormat::Csv ? "text/csv; charset=utf-8" : "application/x-ndjson";
}

}  // namespace stats
