#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace stats {

// One stored report as the exports give it: the decoded texts, without the raw bytes.
struct StoredReport {
  std::int64_t id = 0;
  std::int64_t receivedAtMs = 0;  // Unix time in milliseconds, UTC
  std::int64_t day = 0;           // days since 1970-01-01 UTC
  std::string product;
  std::optional<int> reason;  // 0..6; nullopt for a text that is none of the seven
  std::string reasonText;
  std::optional<std::string> typedText;  // set only for "Other"
  std::string os;
  std::string version;  // "" when the product code named none
};

}  // namespace stats
