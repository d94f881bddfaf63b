#pragma once

#include <string>
#include <string_view>

#include "StoredReport.h"

namespace stats {

// The two export formats of the reports, with the same column names in the same order:
// id, time (ISO 8601, UTC), day (YYYY-MM-DD, UTC), product, reason (the reason's name, empty for a
// text that is none of the seven), reason_text, typed_text, os.
enum class ExportFormat { Csv, JsonLines };

// One CSV cell (RFC 4180): quoted when it holds a comma, a quote, CR or LF, with quotes doubled.
// A cell that begins with =, +, - or @ gets a leading ' first, so that a spreadsheet shows it as
// text instead of running it as a formula.
std::string CsvCell(std::string_view text);

// The header line, then one line per report. Lines end in CR LF (CSV) or LF (JSON lines).
std::string ExportHeader(ExportFormat format);
void AppendExportRow(ExportFormat format, const StoredReport& report, std::string& out);

// "text/csv; charset=utf-8" or "application/x-ndjson".
const char* ExportContentType(ExportFormat format);

}  // namespace stats
