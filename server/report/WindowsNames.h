#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stats {

// The names of Windows that the program sends as `os`, in release order, "Unknown" last: the
// program's own list (report/OsVersion.h at the top of the repository) and the versions after XP
// that it names. The page and the API show each of these by name and put every other value a
// sender made up into one "other values" row, so that what a stranger sends cannot grow them.
const std::vector<std::string>& ProgramWindowsNames();

// Whether `os` is one of ProgramWindowsNames().
bool IsProgramWindowsName(std::string_view os);

}  // namespace stats
