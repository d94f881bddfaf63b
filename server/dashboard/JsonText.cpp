#include "JsonText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace stats {

namespace {

void AppendEscape(unsigned code, std::string& out) {
  static const char hex[] = "0123456789abcdef";
  out += "\\u00";
  out += hex[(code >> 4) & 15];
  out += hex[code & 15];
}

}  // namespace

std::string EscapeJsonControls(std::string json) {
  const bool clean = std::none_of(json.begin(), json.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0x7F || byte == 0xC2;
  });
  if (clean) return json;
  std::string out;
  out.reserve(json.size() + 16);
  for (std::size_t i = 0; i < json.size(); ++i) {
    const auto byte = static_cast<unsigned char>(json[i]);
    if (byte == 0x7F) {
      AppendEscape(byte, out);
    } else if (byte == 0xC2 && i + 1 < json.size() &&
               static_cast<unsigned char>(json[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(json[i + 1]) <= 0x9F) {
      AppendEscape(static_cast<unsigned char>(json[i + 1]), out);
      ++i;
    } else {
      out += json[i];
    }
  }
  return out;
}

void AppendJsonString(std::string_view text, std::string& out) {
  // Plain ASCII without quotes, backslashes or control characters is written as it is, the
  // common case; anything else goes through nlohmann-json, which escapes it and replaces bytes
  // that are not UTF-8 (the stored texts are UTF-8, as the decoder makes them; a database edited
  // by hand might hold something else, and a line must stay whole).
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += EscapeJsonControls(nlohmann::json(std::string(text))
                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace stats
