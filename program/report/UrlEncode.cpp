/*
 * Encodes byte by byte without regard to character sets, so a multi-byte character yields one
 * escape for each byte.
 */
#include "UrlEncode.h"

bool IsUrlSafeByte(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
      (byte >= 'a' && byte <= 'z')) {
    return true;
  }
  switch (byte) {
    case '!':
    case '$':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '@':
    case '_':
      return true;
    default:
      return false;
  }
}

void AppendPercentEscape(std::string& out, unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  out += '%';
  // High half first: 0xE9 picks digits[14] and digits[9], giving "%e9".
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

std::string UrlEncode(const std::string& text) {
  std::string out;
  out.reserve(3 * text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (IsUrlSafeByte(byte)) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      // A literal "+" comes here and becomes "%2b", so it stays distinct from a blank.
      AppendPercentEscape(out, byte);
    }
  }
  return out;
}
