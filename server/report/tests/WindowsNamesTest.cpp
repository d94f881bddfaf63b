/*
 * Checks the program's list of Windows names against the names in the wire contract, and the
 * lookup that decides whether a reported text is one of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WindowsNames.h"
#include "WireContract.h"

namespace stats {
namespace {

TEST(WindowsNamesTest, HoldsEveryNameTheProgramSendsOnceUnknownLast) {
  const std::vector<std::string>& names = ProgramWindowsNames();
  // Given that the contract's names differ, the equal size together with one hit per name below
  // rules out a surplus entry as well as a missing one.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(wire::WindowsNameCount));
  for (const char* name : wire::WindowsNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
  }
  EXPECT_EQ(names.back(), "Unknown");
  EXPECT_EQ(names.front(), "Windows NT31");
}

TEST(WindowsNamesTest, KnowsOnlyItsOwnNames) {
  // The rejected rows include near misses: the match is exact, without case folding or trimming.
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
