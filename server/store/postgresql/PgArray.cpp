#include "PgArray.h"

#include <utility>

namespace stats {

void PgArrayBuilder::Separate() {
  if (text_.size() > 1) text_ += ',';
}

void PgArrayBuilder::AddInt(std::int64_t value) {
  Separate();
  text_ += std::to_string(value);
}

void PgArrayBuilder::AddOptionalInt(std::optional<std::int64_t> value) {
  if (value) {
    AddInt(*value);
  } else {
    Separate();
    text_ += "NULL";
  }
}

void PgArrayBuilder::AddText(std::string_view text) {
  // Quoted, every element reads back exactly: inside quotes only '"' and '\' need escaping, and
  // blanks, commas, braces and the word NULL are plain text.
  Separate();
  text_ += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') text_ += '\\';
    text_ += c;
  }
  text_ += '"';
}

void PgArrayBuilder::AddOptionalText(const std::optional<std::string>& text) {
  if (text) {
    AddText(*text);
  } else {
    Separate();
    text_ += "NULL";
  }
}

void PgArrayBuilder::AddBytea(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  Separate();
  // The element's text is \x followed by hex digits; the backslash is escaped for the array.
  text_ += "\"\\\\x";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text_ += digits[byte >> 4];
    text_ += digits[byte & 0x0F];
  }
  text_ += '"';
}

void PgArrayBuilder::AddNull() {
  Separate();
  text_ += "NULL";
}

std::string PgArrayBuilder::Take() {
  std::string result = std::move(text_);
  result += '}';
  text_ = "{";
  return result;
}

}  // namespace stats
