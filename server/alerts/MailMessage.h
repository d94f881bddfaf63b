#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// A mail with a plain-text and an HTML part of the same content (multipart/alternative, RFC
// 2046), as RFC 5322 text with CRLF line ends, ready for SMTP. Both parts are UTF-8 in base64,
// so that no line is too long and no byte of a stored text reaches the SMTP dialogue raw; the
// boundary begins with "=_", which base64 never holds.
struct MailParts {
  std::string from;
  std::vector<std::string> to;
  std::string subject;  // ASCII
  std::string text, html;
  std::int64_t dateMs = 0;
  std::string boundaryToken;  // random, letters and digits; also the Message-ID's left part
};
std::string MailMessage(const MailParts& parts);

// Whether `address` can stand in a header and an SMTP command: printable ASCII without blanks,
// <, > or a comma, one @ with text on both sides. Nothing in it is then taken as a header line.
bool IsPlainMailAddress(std::string_view address);

// Base64 (RFC 4648 §4) in lines of 76 characters, each ending CRLF.
std::string MimeBase64(std::string_view bytes);

}  // namespace stats
