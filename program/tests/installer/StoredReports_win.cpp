#include "StoredReports_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

namespace {

// The peer is the statistics server (with-peer server), which keeps its reports in
// reports.db in its folder; tests/installer/export-reports writes them out as JSON lines, one
// object a line ("product", "reason_text", "typed_text", "os", ...).
constexpr DWORD ExportBoundMs = 20000;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The string value of `key` in one JSON object line, with \" and \\ undone (the values of these
// tests hold nothing else that JSON escapes); empty when the key is not there.
std::string JsonString(const std::string& line, const std::string& key) {
  std::size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return std::string();
  at = line.find('"', at + key.size() + 3);
  if (at == std::string::npos) return std::string();
  std::string value;
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value += line[at];
  }
  return value;
}

}  // namespace

std::vector<StoredReport> StoredReports() {
  std::vector<StoredReport> reports;
  const std::string out = std::string(INSTALLER_PEER_DIR) + "/export.jsonl";
  const std::string windowsOut = "Z:" + out;
  DeleteFileA(windowsOut.c_str());
  DeleteFileA((windowsOut + ".failed").c_str());
  std::string command = std::string("Z:\\bin\\bash \"") + INSTALLER_EXPORT_SCRIPT + "\" \"" +
                        INSTALLER_PEER_DIR + "\" \"" + out + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "could not start " << command;
    return reports;
  }
  // Wine gives no handle to wait on for a Linux program (and none to close); the script's files
  // say when it is done.
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  const DWORD start = GetTickCount();
  while (!Exists(windowsOut) && !Exists(windowsOut + ".failed")) {
    if (GetTickCount() - start >= ExportBoundMs) {
      ADD_FAILURE() << "the export of the stored reports did not end within " << ExportBoundMs
                    << " ms: " << command;
      return reports;
    }
    Sleep(20);
  }
  if (Exists(windowsOut + ".failed")) {
    ADD_FAILURE() << ReadWhole(windowsOut + ".failed");
    return reports;
  }
  std::ifstream file(windowsOut, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    reports.push_back({JsonString(line, "product"), JsonString(line, "reason_text"),
                       JsonString(line, "typed_text"), JsonString(line, "os"),
                       JsonString(line, "version")});
  }
  return reports;
}
