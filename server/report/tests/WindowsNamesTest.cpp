#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "WindowsNames.h"

namespace stats {
namespace {

// The quoted names of OsNames in the program's header, in its order.
std::vector<std::string> ProgramHeaderNames() {
  std::ifstream in(PROGRAM_OS_VERSION_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  const std::size_t start = header.find("OsNames = {");
  const std::size_t end = header.find("};", start);
  std::vector<std::string> names;
  if (start == std::string::npos || end == std::string::npos) return names;
  const std::string list = header.substr(start, end - start);
  const std::regex quoted("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

TEST(WindowsNamesTest, HoldsEveryNameTheProgramSends) {
  const std::vector<std::string> program = ProgramHeaderNames();
  ASSERT_GE(program.size(), 12u) << "OsNames not found in " << PROGRAM_OS_VERSION_HEADER;
  for (const std::string& name : program) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsProgramWindowsName(name));
  }
}

TEST(WindowsNamesTest, KnowsOnlyItsOwnNames) {
  const struct {
    const char* os;
    bool known;
  } rows[] = {
      {"Windows XP", true}, {"Windows 11", true},  {"Windows Server 2025", true},
      {"Unknown", true},    {"windows xp", false}, {"Windows XP ", false},
      {"", false},          {"Windows 12", false}, {"Windows Server 2008 R3", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.os);
    EXPECT_EQ(IsProgramWindowsName(row.os), row.known);
  }
}

}  // namespace
}  // namespace stats
