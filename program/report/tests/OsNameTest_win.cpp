#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ChildProcess_win.h"
#include "OsName.h"
#include "WineVersionOfProgram_win.h"

namespace {

// Wine reports the Windows version that its settings name; per program under AppDefaults, so
// that other tests running at the same time keep theirs. Each row starts the probe afresh.
TEST(OsName, NamesEachWindowsVersionThatWineCanPlay) {
  const struct {
    const char* wineVersion;
    const char* name;
  } cases[] = {
      {"win95", "Windows 95"},
      // Wine's Windows 98 is the Second Edition: it reports the service-pack letter " A ".
      {"win98", "Windows 98SE"},
      {"winme", "Windows ME"},
      {"nt351", "Windows NT351"},
      {"nt40", "Windows NT4"},
      {"win2k", "Windows 2000"},
      {"winxp", "Windows XP"},
      {"win2003", "Windows Server 2003"},
      {"winvista", "Windows Vista"},
      {"win2008", "Windows Server 2008"},
      // Wine 8.0 gives its win7 setting the product type of a server and win2008r2 that of a
      // workstation (measured: wProductType 3 and 1, both 6.1.7601), so the names come out
      // crossed: the program names what the system tells it.
      {"win7", "Windows Server 2008 R2"},
      {"win2008r2", "Windows 7"},
      {"win8", "Windows 8"},
      // The probe declares no supported systems in a manifest, so from 8.1 on it is told the
      // numbers of Windows 8 (6.2.9200), as Windows does; Uninstall.exe declares them (see the
      // whole-program test against the statistics server).
      {"win81", "Windows 8"},
      {"win10", "Windows 8"},
  };
  for (const auto& c : cases) {
    const WineVersionOfProgram version("OsNameProbe.exe", c.wineVersion);
    ASSERT_TRUE(version.Applied()) << c.wineVersion;
    const ChildResult probe = RunChild("\"" + TestProgramFolder() + "OsNameProbe.exe\"", 30000);
    ASSERT_TRUE(probe.started) << c.wineVersion;
    ASSERT_TRUE(probe.finished) << c.wineVersion << ": the probe did not end within 30 s";
    EXPECT_EQ(probe.output, c.name) << "Wine set to " << c.wineVersion;
  }
}

TEST(OsName, NamesTheWindowsXpThatTheTestPrefixPlays) {
  // The test prefix plays Windows XP.
  EXPECT_EQ(OsName(), "Windows XP");
}

}  // namespace
