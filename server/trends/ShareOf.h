#pragma once

#include <cstdint>

namespace stats {

// `count` as a share (0 to 1) of `total`; 0 of an empty total, so that a view without reports
// shows 0 % rather than a division by zero.
inline double ShareOf(std::int64_t count, std::int64_t total) {
  return total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
}

}  // namespace stats
