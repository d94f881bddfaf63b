#include "Base64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::uint32_t ByteAt(const std::string& bytes, std::string::size_type pos) {
  return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos]) : 0u;
}

char Sextet(std::uint32_t group, int shift) { return kAlphabet[(group >> shift) & 0x3Fu]; }

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::string::size_type pos = 0; pos < bytes.size(); pos += 3) {
    // A short last group is filled with zero bits; its missing characters become "=".
    const std::string::size_type taken = bytes.size() - pos < 3 ? bytes.size() - pos : 3;
    const std::uint32_t group =
        ByteAt(bytes, pos) << 16 | ByteAt(bytes, pos + 1) << 8 | ByteAt(bytes, pos + 2);
    out += Sextet(group, 18);
    out += Sextet(group, 12);
    out += taken > 1 ? Sextet(group, 6) : '=';
    out += taken > 2 ? Sextet(group, 0) : '=';
  }
  return out;
}
