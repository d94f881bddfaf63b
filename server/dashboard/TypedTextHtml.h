#pragma once

#include <string>

namespace stats {

// A typed text as the page shows it: its first TypedTextShown bytes, and how much more the export
// holds.
std::string ShownTextHtml(const std::string& text);

}  // namespace stats
