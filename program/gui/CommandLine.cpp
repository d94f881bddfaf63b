#include "CommandLine.h"

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string CommandLineArgument(const std::string& commandLine, int position) {
  const std::string::size_type end = commandLine.size();
  std::string::size_type pos = 0;
  for (int index = 0;; ++index) {
    for (;;) {
      if (pos < end && IsSeparator(commandLine[pos])) {
        ++pos;
      } else if (pos + 1 < end && commandLine[pos] == '"' && commandLine[pos + 1] == '"') {
        pos += 2;
      } else {
        break;
      }
    }
    if (pos >= end) return std::string();

    const std::string::size_type begin = pos;
    bool quoted = false;
    while (pos < end && (quoted || !IsSeparator(commandLine[pos]))) {
      if (commandLine[pos] == '"') quoted = !quoted;
      ++pos;
    }
    if (index == position) {
      std::string argument = commandLine.substr(begin, pos - begin);
      if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
        argument = argument.substr(1, argument.size() - 2);
      }
      return argument;
    }
  }
}
