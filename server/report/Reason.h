#pragma once

#include <optional>
#include <string_view>

#include "WireContract.h"

namespace stats {

// The seven answers of the program's dialog, in the order of its buttons. The number is what the
// store keeps in the `reason` column, so the order must never change.
enum class Reason : int {
  Unstable = 0,
  LacksSomeFunctions,
  ResourceHungry,
  UnfriendlyInterface,
  TooExpensive,
  UpgradeVersion,
  Other
};
constexpr int ReasonCount = wire::ReasonCount;

// The program's own text of the reason ("Unstable", "Lacks some functions", ... "Other").
const char* ReasonName(Reason reason);

// The reason whose text is exactly `name`, or nullopt.
std::optional<Reason> ReasonFromName(std::string_view name);

}  // namespace stats
