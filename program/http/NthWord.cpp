#include "NthWord.h"

int CountWords(const std::string& s, char c) {
  int count = 0;
  bool inWord = false;
  for (char byte : s) {
    if (byte == c) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

std::string NthWord(const std::string& s, char c, int n) {
  int seen = 0;
  std::string::size_type pos = 0;
  while (pos < s.size()) {
    pos = s.find_first_not_of(c, pos);
    if (pos == std::string::npos) break;
    std::string::size_type end = s.find(c, pos);
    if (end == std::string::npos) end = s.size();
    if (++seen == n) return s.substr(pos, end - pos);
    pos = end;
  }
  return std::string();
}
