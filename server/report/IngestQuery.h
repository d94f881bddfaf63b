#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "IngestReport.h"
#include "TextDecoder.h"

namespace stats {

// The longest value each key may have, in bytes after percent-decoding; each well above what the
// program can send, so that what one sender makes the server store stays bounded.
// - prj: the product code comes from the program's command line, which Windows caps at 32,767
//   characters (program name included): 32 KiB.
// - os: the longest Windows name the program sends is under 50 bytes: 256 bytes, room for names
//   to come.
// - reason: "Other: " and what the edit box takes, 32,767 characters, up to two bytes each in a
//   double-byte code page: 7 + 65,534 bytes.
constexpr std::size_t kProductLimit = 32 * 1024;
constexpr std::size_t kOsLimit = 256;
constexpr std::size_t kReasonLimit = 7 + 2 * 32767;

// What ParseIngestQuery gives: a report, or the reason the query was refused (a short English
// text for the 400 reply and the log).
struct IngestParse {
  std::optional<IngestReport> report;
  std::string error;
};

// Parses the query of an ingest request ("prj=...&reason=...&os=..."): exactly these three keys,
// once each, in any order; "+" is a blank and "%xx" (upper- or lower-case hex) a byte. A
// malformed escape, a NUL byte (raw or "%00"), a pair without "=", a missing, repeated or unknown
// key, or a value longer than its limit above, is an error. The reason is classified from its
// bytes: one of the six fixed texts, or "Other: " followed by the typed text; anything else keeps
// reason nullopt. receivedAtMs is left at 0 for the caller. Pure: no I/O.
IngestParse ParseIngestQuery(std::string_view query, const TextDecoder& decoder);

// The code page a report's fields are decoded in, chosen on them together (the typed text above
// all: the product code and the Windows name are nearly always ASCII): an index into the
// decoder's CodePages(), and its name, empty when the fields are plain ASCII.
struct ReportCodePage {
  std::size_t index = 0;
  std::string name;
};
ReportCodePage ChooseReportCodePage(const TextDecoder& decoder, std::string_view productRaw,
                                    std::string_view reasonRaw, std::string_view osRaw);

}  // namespace stats
