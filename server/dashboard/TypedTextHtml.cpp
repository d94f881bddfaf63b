/*
 * Escapes the part of a typed text that the page shows and, when bytes were left out, appends a
 * note counting them.
 */
#include "TypedTextHtml.h"

#include "DashboardSummary.h"
#include "HtmlText.h"

namespace stats {

std::string ShownTextHtml(const std::string& text) {
  const ShownText shown = ShownTypedText(text);
  std::string html = Html(shown.text);
  if (shown.omittedBytes > 0) {
    html += "<span class=\"more\">\u2026 " + std::to_string(shown.omittedBytes) +
            " more bytes (the export holds the whole text)</span>";
  }
  return html;
}

}  // namespace stats
