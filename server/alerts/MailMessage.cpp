/*
 * Builds a mail as one string, with the helpers that make its content fit for SMTP. `MailMessage`
 * writes the headers, then passes the text and the HTML through `MimeBase64` between boundary
 * lines. It puts addresses and subject in as they stand and does not call `IsPlainMailAddress`, so
 * that check belongs before it.
 */
#include "MailMessage.h"

#include <ctime>

#include "HttpDate.h"

namespace stats {

std::string MimeBase64(std::string_view bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out, line;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // The cast keeps a byte such as 0xD0 from turning negative where char is signed, which would
    // spill into the high bits of `group`.
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned group = (a << 16) | (b << 8) | c;
    line += alphabet[(group >> 18) & 63];
    line += alphabet[(group >> 12) & 63];
    line += left > 1 ? alphabet[(group >> 6) & 63] : '=';
    line += left > 2 ? alphabet[group & 63] : '=';
    // A round adds four characters, so a line meets 76 exactly, after 19 rounds or 57 bytes.
    if (line.size() == 76) {
      out += line + "\r\n";
      line.clear();
    }
  }
  if (!line.empty()) out += line + "\r\n";
  return out;
}

bool IsPlainMailAddress(std::string_view address) {
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (const char c : address) {
    // Bytes from 0x80 up are refused either way: as negative numbers where char is signed, by the
    // second test where it is not.
    if (c <= ' ' || c >= 0x7F || c == '<' || c == '>' || c == ',') return false;
  }
  return true;
}

std::string MailMessage(const MailParts& parts) {
  const std::string boundary = "=_" + parts.boundaryToken;
  std::string to;
  for (const std::string& address : parts.to) to += (to.empty() ? "" : ", ") + address;
  std::string message =
      "From: " + parts.from + "\r\nTo: " + to + "\r\nSubject: " + parts.subject +
      "\r\nDate: " + FormatHttpDate(static_cast<std::time_t>(parts.dateMs / 1000)) +
      "\r\nMessage-ID: <" + parts.boundaryToken + "@uninstall-stats>\r\nMIME-Version: 1.0\r\n" +
      "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
  const auto part = [&](const char* type, const std::string& body) {
    message += "--" + boundary + "\r\nContent-Type: " + type +
               "; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + MimeBase64(body);
  };
  part("text/plain", parts.text);
  part("text/html", parts.html);
  message += "--" + boundary + "--\r\n";
  return message;
}

}  // namespace stats
