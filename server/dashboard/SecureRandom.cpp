/*
 * Draws bytes from the kernel and writes them as text fit for URLs and cookies. The drawing loop
 * fills a buffer completely before the encoder sees it.
 */
#include "SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace stats {

std::string UrlSafeBase64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended, which would overwrite the other
    // bytes of the group.
    const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(value >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over gives two characters, two give three: 32 bytes make ten groups (40
  // characters) and three more, 43 in all.
  if (rest > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += alphabet[(value >> 18) & 63];
    text += alphabet[(value >> 12) & 63];
    if (rest == 2) text += alphabet[(value >> 6) & 63];
  }
  return text;
}

std::string RandomUrlSafeText(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what is filled.
  while (filled < bytes) {
    const ssize_t got = ::getrandom(raw.data() + filled, bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("the kernel gives no random bytes: ") +
                               std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return UrlSafeBase64(raw);
}

}  // namespace stats
