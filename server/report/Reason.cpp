#include "Reason.h"

namespace stats {
namespace {

// The texts exactly as the program's dialog shows and sends them.
constexpr const char* ReasonNames[ReasonCount] = {
    "Unstable",      "Lacks some functions", "Resource hungry", "Unfriendly interface",
    "Too expensive", "Upgrade version",      "Other",
};
static_assert(static_cast<int>(Reason::Other) == ReasonCount - 1,
              "the table holds one text per reason");

}  // namespace

const char* ReasonName(Reason reason) { return ReasonNames[static_cast<int>(reason)]; }

std::optional<Reason> ReasonFromName(std::string_view name) {
  for (int index = 0; index < ReasonCount; ++index) {
    if (name == ReasonNames[index]) return static_cast<Reason>(index);
  }
  return std::nullopt;
}

}  // namespace stats
