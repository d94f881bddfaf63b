/*
 * Formats a number with one digit after the decimal point.
 */
#include "DecimalText.h"

#include <cstdio>

namespace stats {

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace stats
