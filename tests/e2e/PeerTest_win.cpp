// The whole program against real statistics servers on loopback: the statistics server
// (uninstall-stats serve on SQLite) and Debian's nginx, each started around the test by
// with-peer. A confirmed report opens no mail.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ChildProcess_win.h"
#include "ProgramUnderTest_win.h"

namespace {

constexpr unsigned StartBoundMs = 20000;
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
// uninstall-stats export, which is a Linux program), so the test writes down what it expects.
TEST(StatsServer, ConfirmsAndStoresAReportOfTheRealProgram) {
  const std::string product = Unique("E2E_Server_");
  SendConfirmedReport("Uninstall_e2e_endpoint.exe", product, "via the server");
  // The program sends "_" as a blank.
  std::string storedProduct = product;
  for (char& c : storedProduct) c = c == '_' ? ' ' : c;
  const std::string expected = storedProduct + "\tOther: via the server\n";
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
