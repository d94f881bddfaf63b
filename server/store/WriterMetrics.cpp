/*
 * Counts observations into cumulative buckets and keeps their sum and number.
 */
#include "WriterMetrics.h"

#include <utility>

namespace stats {

// `bounds` is declared before `counts`, so it is already filled when its size is read.
Histogram::Histogram(std::vector<double> upperBounds)
    : bounds(std::move(upperBounds)), counts(bounds.size(), 0) {}

void Histogram::Observe(double value) {
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    // With bounds 1, 5 and 10, a value of 5 raises the last two; 11 raises only `count`.
    if (value <= bounds[i]) ++counts[i];
  }
  sum += value;
  ++count;
}

}  // namespace stats
