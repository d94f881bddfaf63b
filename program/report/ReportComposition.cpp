/*
 * Builds the statistics URL and the mailto URI by plain concatenation. The product code, reason
 * and system name pass through an encoder first, so none of them can add a separator of its own.
 */
#include "ReportComposition.h"

#include "BuildSettings.h"
#include "UrlEncode.h"
#include "WireContract.h"

std::string ComposeStatsUrl(const std::string& productCode, const std::string& reasonText,
                            const std::string& osName) {
  std::string url = std::string("http://") + StatsHost + wire::ReportPath;
  url += '?';
  url += wire::ProductKey;
  url += '=';
  url += UrlEncode(productCode);
  url += '&';
  url += wire::ReasonKey;
  url += '=';
  url += UrlEncode(reasonText);
  url += '&';
  url += wire::OsKey;
  url += '=';
  url += UrlEncode(osName);
  return url;
}

std::string EncodeMailBody(const std::string& reasonText) {
  std::string body;
  body.reserve(3 * reasonText.size());
  for (char c : reasonText) {
    // Unsigned, because where char is signed a byte such as 0xE9 would be negative and pass the
    // test for control bytes below 0x20.
    const unsigned char byte = static_cast<unsigned char>(c);
    // Mail programs split the URI at "&", "?" and "#" and decode "%", so these would cut the
    // reason short or add header fields; control bytes would break the line.
    const bool escaped = byte == ' ' || byte == '%' || byte == '&' || byte == '?' || byte == '#' ||
                         byte < 0x20 || byte == 0x7F;
    if (escaped) {
      // The reason "a & b" thus becomes "a%20%26%20b".
      AppendPercentEscape(body, byte);
    } else {
      body += c;
    }
  }
  return body;
}

std::string ComposeMailUri(const std::string& productCode, const std::string& reasonText) {
  return std::string("mailto:") + FeedbackMailbox +
         "?subject=" + UrlEncode("uninstall " + productCode) +
         "&body=" + EncodeMailBody(reasonText);
}
