#pragma once

#include <string>

namespace stats {

// `value` with one decimal ("12.5", "-0.3"), as the page's charts draw coordinates and shares and
// its texts give points: one digit reads at a glance and keeps an SVG small.
std::string OneDecimal(double value);

}  // namespace stats
