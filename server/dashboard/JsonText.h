#pragma once

#include <string>
#include <string_view>

namespace stats {

// JSON text (as nlohmann-json writes it, valid UTF-8) with DEL and the C1 controls U+0080 to
// U+009F also escaped as \u007f ... \u009f. nlohmann-json escapes only the C0 controls, and a
// raw DEL or C1 character reaching a terminal (curl of the API, an export read with cat) can be
// taken as a control sequence. Outside strings JSON holds only ASCII without DEL, so every such
// character is inside a string, where the escape means the same character.
std::string EscapeJsonControls(std::string json);

// A JSON string of `text` with every control character (C0, DEL, C1) escaped and bytes that are
// not UTF-8 replaced by U+FFFD, appended to `out`.
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace stats
