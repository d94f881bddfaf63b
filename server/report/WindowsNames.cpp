#include "WindowsNames.h"

#include <algorithm>

namespace stats {

const std::vector<std::string>& ProgramWindowsNames() {
  static const std::vector<std::string> names = {
      "Windows NT31",
      "Windows NT35",
      "Windows NT351",
      "Windows 95",
      "Windows NT4",
      "Windows 95 OSR 2",
      "Windows 98",
      "Windows 98SE",
      "Windows 2000",
      "Windows ME",
      "Windows XP",
      "Windows Server 2003",
      "Windows Vista",
      "Windows Server 2008",
      "Windows 7",
      "Windows Server 2008 R2",
      "Windows 8",
      "Windows Server 2012",
      "Windows 8.1",
      "Windows Server 2012 R2",
      "Windows 10",
      "Windows Server 2016",
      "Windows Server 2019",
      "Windows Server 2022",
      "Windows 11",
      "Windows Server 2025",
      "Unknown",
  };
  return names;
}

bool IsProgramWindowsName(std::string_view os) {
  const auto& names = ProgramWindowsNames();
  return std::find(names.begin(), names.end(), os) != names.end();
}

}  // namespace stats
