#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stats {

// Builds the text form of a one-dimensional PostgreSQL array ("{...}") element by element, so
// that a whole batch goes to the server as a few array parameters of one statement.
class PgArrayBuilder {
 public:
  void AddInt(std::int64_t value);
  void AddText(std::string_view text);  // any UTF-8 text without NUL
  void AddOptionalText(const std::optional<std::string>& text);
  void AddOptionalInt(std::optional<std::int64_t> value);
  void AddBytea(std::string_view bytes);  // any bytes, in bytea's hex form
  void AddNull();
  // The array's text; the builder is empty afterwards.
  std::string Take();

 private:
  void Separate();
  std::string text_ = "{";
};

}  // namespace stats
