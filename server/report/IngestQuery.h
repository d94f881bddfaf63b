#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "IngestReport.h"
#include "TextDecoder.h"

namespace stats {

// What ParseIngestQuery gives: a report, or the reason the query was refused (a short English
// text for the 400 reply and the log).
struct IngestParse {
  std::optional<IngestReport> report;
  std::string error;
};

// Parses the query of an ingest request ("prj=...&reason=...&os=..."): exactly these three keys,
// once each, in any order; "+" is a blank and "%xx" (upper- or lower-case hex) a byte. A
// malformed escape, a NUL byte (raw or "%00"), a pair without "=", a missing, repeated or unknown
// key is an error. The reason is classified from its bytes: one of the six fixed texts, or
// "Other: " followed by the typed text; anything else keeps reason nullopt. receivedAtMs is left
// at 0 for the caller. Pure: no I/O.
IngestParse ParseIngestQuery(std::string_view query, const TextDecoder& decoder);

// Percent-decodes one query component ("+" is a blank). nullopt for a malformed escape or a NUL.
std::optional<std::string> DecodeQueryComponent(std::string_view component);

}  // namespace stats
