#include "StoredReports_win.h"

#include <fstream>

namespace {

// The peer is the local statistics endpoint (with-peer endpoint), which appends each report to
// reports.jsonl in its folder as one JSON object a line ("prj", "reason", "os", ...).
std::string ReportsFile() { return std::string("Z:") + INSTALLER_PEER_DIR + "/reports.jsonl"; }

// The string value of `key` in one JSON object line, with the escapes that the endpoint writes
// for these values undone; empty when the key is not there.
std::string JsonString(const std::string& line, const std::string& key) {
  const std::string start = "\"" + key + "\": \"";
  std::size_t at = line.find(start);
  if (at == std::string::npos) return std::string();
  std::string value;
  for (at += start.size(); at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value += line[at];
  }
  return value;
}

}  // namespace

std::vector<StoredReport> StoredReports() {
  std::vector<StoredReport> reports;
  std::ifstream file(ReportsFile(), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    reports.push_back(
        {JsonString(line, "prj"), JsonString(line, "reason"), JsonString(line, "os")});
  }
  return reports;
}
