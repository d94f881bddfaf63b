/*
 * Turns a products file into a set of exact codes: Load reads the whole file and hands its text to
 * FromText, which does all the parsing.
 */
#include "ProductAllowList.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace stats {

ProductAllowList ProductAllowList::FromText(const std::string& text) {
  ProductAllowList list;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline has removed only the '\n', so a blank CRLF line is still "\r" here; dropping the CR
    // first lets the next check skip it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    list.products_.insert(line);
  }
  return list;
}

ProductAllowList ProductAllowList::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read the products file " + path + ": " + std::strerror(errno));
  }
  std::ostringstream text;
  text << file.rdbuf();
  return FromText(text.str());
}

}  // namespace stats
