#pragma once

#include <string>
#include <string_view>

#include "StoredReport.h"

namespace stats {

// The two export formats of the reports, with the same column names in the same order:
// id, time (ISO 8601, UTC), day (YYYY-MM-DD, UTC), product, reason (the reason's name, empty for a
// text that is none of the seven), reason_text, typed_text, os.
enum class ExportFormat { Csv, JsonLines };

// Where an export goes. A file (or a download) keeps TAB, CR and LF inside a quoted CSV cell, as
// RFC 4180 allows; a terminal gets them replaced too, so that no text a sender typed can move
// the cursor, clear the screen or set the window's title.
enum class ExportTarget { File, Terminal };

// One CSV cell (RFC 4180): quoted when it holds a comma, a quote, CR or LF, with quotes doubled.
// A cell that begins with =, +, - or @, also after blanks (spaces, TAB, CR, LF), or that begins
// with TAB, CR or LF, gets a leading ' first, so that a spreadsheet shows it as text instead of
// running it as a formula. Control characters are written as U+FFFD (see PrintableText).
std::string CsvCell(std::string_view text, ExportTarget target = ExportTarget::File);

// `text` with every control character replaced by U+FFFD: C0 other than TAB, CR and LF (those
// too when `lineControls`), DEL, and C1 (U+0080 to U+009F); so is every byte that is not part
// of a well-formed UTF-8 sequence, which a terminal in another encoding could read as C1.
std::string PrintableText(std::string_view text, bool lineControls);

// The header line, then one line per report. Lines end in CR LF (CSV) or LF (JSON lines). A
// JSON line escapes every control character (\u00XX), whatever the target.
std::string ExportHeader(ExportFormat format);
void AppendExportRow(ExportFormat format, const StoredReport& report, std::string& out,
                     ExportTarget target = ExportTarget::File);

// "text/csv; charset=utf-8" or "application/x-ndjson".
const char* ExportContentType(ExportFormat format);

}  // namespace stats
