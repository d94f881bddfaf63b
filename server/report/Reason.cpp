#include "Reason.h"

namespace stats {
namespace {

// The texts exactly as the program's dialog shows and sends them: the wire contract's, whose order
// the enumeration follows.
constexpr const auto& ReasonNames = wire::ReasonTexts;
static_assert(static_cast<int>(Reason::Other) == ReasonCount - 1 &&
                  static_cast<int>(Reason::Other) == wire::OtherReasonIndex,
              "the table holds one text per reason");
static_assert(wire::SameText(wire::ReasonTexts[static_cast<int>(Reason::Unstable)], "Unstable") &&
                  wire::SameText(wire::ReasonTexts[static_cast<int>(Reason::Other)], "Other"),
              "the enumeration follows the contract's order");

}  // namespace

const char* ReasonName(Reason reason) { return ReasonNames[static_cast<int>(reason)]; }

std::optional<Reason> ReasonFromName(std::string_view name) {
  for (int index = 0; index < ReasonCount; ++index) {
    if (name == ReasonNames[index]) return static_cast<Reason>(index);
  }
  return std::nullopt;
}

}  // namespace stats
