#include "RequestText.h"

#include "Base64.h"

std::vector<std::string> RequestItems(const std::string& method, const std::string& path,
                                      const std::string& host, const std::string& userName,
                                      const std::string& password) {
  const std::string lineEnd = "\r\n";
  std::vector<std::string> items;
  items.push_back(method + " " + path + " HTTP/1.1" + lineEnd);
  items.push_back("User-Agent: KOL-HTTP" + lineEnd);
  items.push_back("Host: " + host + lineEnd);
  if (!userName.empty()) {
    items.push_back("Authorization: Basic " + Base64Encode(userName + ":" + password) + lineEnd);
  }
  items.push_back(lineEnd);
  return items;
}
