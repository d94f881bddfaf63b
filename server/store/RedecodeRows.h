#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stats {

// Which stored reports `redecode` reads: one product's or all, from a day on.
struct RedecodeFilter {
  std::optional<std::string> product;
  std::int64_t sinceDay = 0;
};

// A stored report's raw bytes, as `redecode` reads them to decode them again.
struct StoredRawReport {
  std::int64_t id = 0;
  std::string productRaw, reasonRaw, osRaw;
};

// What `redecode` writes back: the reason text decoded again and the code page it was decoded in
// (empty for plain ASCII).
struct RedecodedReport {
  std::int64_t id = 0;
  std::string reasonText;
  std::string codePage;
};

}  // namespace stats
