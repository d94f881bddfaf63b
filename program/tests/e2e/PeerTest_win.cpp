// The whole program against real statistics servers on loopback: the statistics server
// (uninstall-stats serve on SQLite) and Debian's nginx, each started around the test by
// with-peer. A confirmed report opens no mail.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "ProgramUnderTest_win.h"
#include "WineVersionOfProgram_win.h"

namespace {

constexpr unsigned ExitBoundMs = 13000;

// A folder of the peer, as this Windows program sees the Unix path.
std::string PeerFile(const char* folder, const char* name) {
  return std::string("Z:") + folder + "/" + name;
}

// Sends one report through the real program, closed by its button, and checks that it ended with
// code 0 without opening the mail.
void SendConfirmedReport(const char* program, const std::string& argument,
                         const std::string& typed) {
  const std::string mailRecord = TestProgramFolder() + "e2e-peer-mail.txt";
  DeleteFileA(mailRecord.c_str());
  MailHandlerOverride recorder("\"" + TestProgramFolder() + "MailRecorder.exe\" \"%1\"");
  ASSERT_TRUE(recorder.Applied());
  ProgramUnderTest run(program, argument, mailRecord);
  ASSERT_TRUE(run.WaitForDialog(StartBoundMs)) << "the dialog did not come up";
  run.Type(typed);
  run.Close(CloseWay::Button);
  ASSERT_TRUE(run.WaitForExit(ExitBoundMs)) << run.WhatOutlasted();
  EXPECT_EQ(run.ExitCode(), 0u);
  const std::vector<std::string> mails = ReadLines(mailRecord);
  EXPECT_TRUE(mails.empty()) << "the server confirmed, yet the mail opened: " << mails[0];
  DeleteFileA(mailRecord.c_str());
}

std::string Unique(const char* stem) { return stem + std::to_string(GetTickCount()); }

// The server's database is read after this program has ended (by expect-stored, through
// uninstall-stats export, which is a Linux program), so the test writes down what it expects:
// the product, the reason text and, when given, the Windows name.
void ExpectStored(const std::string& product, const std::string& reasonText,
                  const std::string& osName = "") {
  // The program sends "_" as a blank.
  std::string storedProduct = product;
  for (char& c : storedProduct) c = c == '_' ? ' ' : c;
  const std::string expected =
      storedProduct + "\t" + reasonText + (osName.empty() ? "" : "\t" + osName) + "\n";
  const std::string path = PeerFile(E2E_SERVER_PEER_DIR, "expected-reports");
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot write " << path;
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, expected.data(), static_cast<DWORD>(expected.size()), &written, nullptr);
  CloseHandle(file);
  EXPECT_TRUE(wrote && written == expected.size()) << "cannot write " << path;
}

TEST(StatsServer, ConfirmsAndStoresAReportOfTheRealProgram) {
  const std::string product = Unique("E2E_Server_");
  SendConfirmedReport("Uninstall_e2e_endpoint.exe", product, "via the server");
  ExpectStored(product, "Other: via the server");
}

// The program as it ships, its manifest included, under each Windows version after XP that this
// Wine can present, reports the name of that version. Wine 8.0 has no Windows 11 setting, and
// none for the servers after 2008 R2: those names are covered by the classification's table.
TEST(StatsServer, StoresTheNameOfEachLaterWindowsVersion) {
  const char program[] = "Uninstall_e2e_endpoint.exe";
  const struct {
    const char* wineVersion;
    const char* name;
  } cases[] = {
      {"win2003", "Windows Server 2003"},
      {"winvista", "Windows Vista"},
      {"win2008", "Windows Server 2008"},
      // Wine 8.0 gives its win7 setting the product type of a server and win2008r2 that of a
      // workstation (measured: wProductType 3 and 1, both 6.1.7601): the program names what the
      // system tells it.
      {"win7", "Windows Server 2008 R2"},
      {"win2008r2", "Windows 7"},
      {"win8", "Windows 8"},
      // Told only to a program whose manifest names 8.1 and 10 (without, Windows 8's 6.2.9200).
      {"win81", "Windows 8.1"},
      {"win10", "Windows 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wineVersion);
    WineVersionOfProgram version(program, c.wineVersion);
    ASSERT_TRUE(version.Applied());
    const std::string product = Unique("E2E_Os_") + "_" + c.wineVersion;
    SendConfirmedReport(program, product, c.wineVersion);
    ExpectStored(product, std::string("Other: ") + c.wineVersion, c.name);
  }
}

TEST(Nginx, ConfirmsAReportOfTheRealProgram) {
  const std::string product = Unique("E2E_Nginx_");
  SendConfirmedReport("Uninstall_e2e_nginx.exe", product, "via nginx");
  std::string encodedProduct = product;
  for (char& c : encodedProduct) c = c == '_' ? '+' : c;
  bool found = false;
  for (const std::string& line : ReadLines(PeerFile(E2E_NGINX_DIR, "access.log"))) {
    found = found || (line.find("\"GET /stat/uninstall.php?prj=" + encodedProduct +
                                "&reason=Other%3a+via+nginx&os=") != std::string::npos &&
                      line.find("HTTP/1.1\" 200 ") != std::string::npos);
  }
  EXPECT_TRUE(found) << "nginx logged no request of " << encodedProduct;
}

}  // namespace
