/*
 * Builds validators that parse the flag's text themselves and return an empty string to accept it
 * or a message to refuse it, the way CLI11 expects.
 */
#include "FlagRange.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stats {

namespace {

std::string Shown(double value) {
  char text[32];
  // %.15g shows 0.5 as "0.5", where std::to_string would give "0.500000".
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

CLI::Validator WholeNumberFrom(std::int64_t min, std::int64_t max) {
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        // strtoll sets errno only on failure, so an older error left there would refuse a good
        // number.
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        // "12x" stops at the x and is refused; empty text needs its own test, as there `end`
        // equals the start.
        const bool whole = !text.empty() && end == text.c_str() + text.size() && errno == 0;
        if (whole && value >= min && value <= max) return "";
        return "must be a whole number from " + range + ", not " + text;
      },
      "from " + range);
}

CLI::Validator NumberFrom(double min, double max) {
  const std::string range = Shown(min) + " to " + Shown(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod also reads "inf" and "nan", without an error.
        const bool number = !text.empty() && end == text.c_str() + text.size() && errno == 0 &&
                            std::isfinite(value);
        if (number && value >= min && value <= max) return "";
        return "must be a number from " + range + ", not " + text;
      },
      "from " + range);
}

}  // namespace stats
