#pragma once

#include <string>
#include <string_view>

namespace stats {

// The one way a text reaches the page: every stored or requested text goes through it, in
// element content and in quoted attribute values alike. Escapes & < > " and '.
std::string Html(std::string_view text);

}  // namespace stats
