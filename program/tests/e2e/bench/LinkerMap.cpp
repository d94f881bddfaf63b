#include "LinkerMap.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/x/libstdc++.a(string-inst.o)" -> "libstdc++.a"; "/x/crt2.o" -> "crt2.o"; the program's own
// objects and layers, which the link names by paths relative to the build tree ("libapp.a(...)",
// "../net/libnet.a(...)", "CMakeFiles/Uninstall.dir/...") -> "own code"; what the linker makes
// itself ("dll stuff") keeps its name.
std::string InputGroup(const std::string& input) {
  const std::size_t open = input.find('(');
  if (input[0] != '/') {
    const bool object = open != std::string::npos || input.find(".obj") != std::string::npos;
    return object ? "own code" : input;
  }
  if (open != std::string::npos) return BaseName(input.substr(0, open));
  return BaseName(input);
}

}  // namespace

std::vector<std::pair<std::string, std::size_t>> SizeByLibrary(const std::string& mapPath) {
  std::ifstream map(mapPath);
  std::string line;
  // The sections that the link discarded come first; the kept ones follow this line.
  while (std::getline(map, line) &&
         line.find("Linker script and memory map") == std::string::npos) {
  }
  std::map<std::string, std::size_t> sizes;
  std::string pendingSection;
  while (std::getline(map, line)) {
    // An input section: " .name  0xADDRESS  0xSIZE  file", the name alone on its line when it
    // is long, the rest on the next.
    std::istringstream words(line);
    std::string first, address, size, input;
    words >> first;
    if (first.empty()) continue;
    if (first[0] == '.' && line.size() > 1 && line[0] == ' ' && line[1] == '.') {
      if (!(words >> address)) {
        pendingSection = first;
        continue;
      }
      words >> size;
      std::getline(words >> std::ws, input);
    } else if (!pendingSection.empty() && first.compare(0, 2, "0x") == 0) {
      address = first;
      words >> size;
      std::getline(words >> std::ws, input);
    } else {
      pendingSection.clear();
      continue;
    }
    // Neither uninitialised data nor the debugging sections (stripped) take room in the file.
    const std::string section = pendingSection.empty() ? first : pendingSection;
    pendingSection.clear();
    const bool noRoom = section.compare(0, 4, ".bss") == 0 || section.compare(0, 6, ".debug") == 0;
    if (noRoom || input.empty() || size.compare(0, 2, "0x") != 0) continue;
    sizes[InputGroup(input)] += std::strtoul(size.c_str(), nullptr, 16);
  }
  std::vector<std::pair<std::string, std::size_t>> result(sizes.begin(), sizes.end());
  std::sort(result.begin(), result.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  return result;
}
