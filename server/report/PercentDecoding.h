#pragma once

#include <string>
#include <string_view>

namespace stats {

// What stopped a strict decoding; None when the component was decoded whole.
enum class PercentFault { None, MalformedEscape, NulByte };

// How a decoding treats what a well-formed component has not: a "%" without two hexadecimal
// digits after it, and a NUL byte (raw or "%00").
enum class PercentRule {
  // The ingest query, which the server stores: either is a fault, and the report is refused.
  Strict,
  // The dashboard's forms and links, only read back: such a "%" stays itself, a NUL a byte.
  Lenient,
};

// Percent-decodes one query or form component into `out`: "+" is a blank, "%xx" (upper- or
// lower-case hex) a byte. Under Strict it stops at the first fault and says which; Lenient never
// fails.
PercentFault PercentDecode(std::string_view component, std::string& out, PercentRule rule);

}  // namespace stats
