#include "WindowsNames.h"

#include <algorithm>

#include "WireContract.h"

namespace stats {

namespace {

// The program's names (wire::WindowsNames, in the order of its own table) in release order, as
// indexes into that list, "Unknown" last.
constexpr int ReleaseOrder[] = {6,  7,  8,  1,  9,  2,  3,  4,  10, 5,  11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 22, 26, 0};
static_assert(sizeof ReleaseOrder / sizeof ReleaseOrder[0] == wire::WindowsNameCount,
              "every name of the program, once");

}  // namespace

const std::vector<std::string>& ProgramWindowsNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> ordered;
    for (const int index : ReleaseOrder) ordered.emplace_back(wire::WindowsNames[index]);
    return ordered;
  }();
  return names;
}

bool IsProgramWindowsName(std::string_view os) {
  const auto& names = ProgramWindowsNames();
  return std::find(names.begin(), names.end(), os) != names.end();
}

}  // namespace stats
