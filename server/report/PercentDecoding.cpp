/*
 * Undoes the percent-encoding of one query or form component in a single pass; the rule decides
 * whether a bad escape or a NUL stops it or is copied through.
 */
#include "PercentDecoding.h"

#include "HexDigit.h"

namespace stats {

PercentFault PercentDecode(std::string_view component, std::string& out, PercentRule rule) {
  const bool strict = rule == PercentRule::Strict;
  out.clear();
  out.reserve(component.size());
  for (std::size_t i = 0; i < component.size(); ++i) {
    const char c = component[i];
    if (c == '+') {
      out += ' ';
      continue;
    }
    if (c == '%') {
      // The second digit must still lie inside the component: in "%4", i + 2 is 2 and so is the
      // size, so this is no escape.
      const bool room = i + 2 < component.size();
      const int high = room ? HexDigitValue(component[i + 1]) : -1;
      const int low = room ? HexDigitValue(component[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        const int byte = high * 16 + low;
        if (byte == 0 && strict) return PercentFault::NulByte;
        out += static_cast<char>(byte);
        i += 2;
        continue;
      }
      if (strict) return PercentFault::MalformedEscape;
    } else if (c == '\0' && strict) {
      return PercentFault::NulByte;
    }
    out += c;
  }
  return PercentFault::None;
}

}  // namespace stats
