/*
 * Typed access to a row's text values: Int reads through Text, so both throw on NULL and on a
 * column out of range.
 */
#include <stdexcept>

#include "SqlSession.h"

namespace stats {

const std::string& SqlRow::Text(std::size_t column) const {
  const std::optional<std::string>& value = values.at(column);
  if (!value) throw std::runtime_error("unexpected NULL in column " + std::to_string(column));
  return *value;
}

std::int64_t SqlRow::Int(std::size_t column) const {
  const std::string& text = Text(column);
  std::size_t end = 0;
  const long long value = std::stoll(text, &end);
  // stoll stops at the first character it cannot use: "12x" gives 12 with `end` 2 of 3, and is
  // refused.
  if (end != text.size()) throw std::runtime_error("not an integer: " + text);
  return value;
}

}  // namespace stats
