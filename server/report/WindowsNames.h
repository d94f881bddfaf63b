#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The names of Windows that the program sends as `os` (wire::WindowsNames), in release order,
// "Unknown" last. The page and the API show each of these by name and put every other value a
// sender made up into one "other values" row, so that what a stranger sends cannot grow them.
const std::vector<std::string>& ProgramWindowsNames();

// Whether `os` is one of ProgramWindowsNames().
bool IsProgramWindowsName(std::string_view os);

}  // namespace stats
