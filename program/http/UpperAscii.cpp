#include "UpperAscii.h"

std::string UpperAscii(const std::string& s) {
  std::string upper = s;
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - ('a' - 'A'));
  }
  return upper;
}
