/*
 * Builds a complete PNG in memory and writes it out in one go. WritePng turns the pixels into
 * filtered rows, StoredZlib wraps these in a zlib stream, and AppendChunk frames each part with
 * its length and checksum. PNG numbers are big-endian, while the lengths inside the deflate blocks
 * are little-endian.
 */
#include "PngFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>

namespace {

std::uint32_t Crc32(const std::string& bytes) {
  // The table for the reflected CRC-32 is computed once, on the first call.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& file, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum covers type and data. An empty IEND chunk
  // is thus four zero bytes, the type, then AE 42 60 82.
  AppendBigEndian(file, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  file += typed;
  AppendBigEndian(file, Crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compressor needed.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465.
  constexpr std::size_t BlockLimit = 65535;
  std::size_t position = 0;
  // The body runs at least once, so empty input still gets its final block.
  do {
    const std::size_t length = std::min(BlockLimit, raw.size() - position);
    const bool last = position + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    // Length, then its ones' complement, low byte first: 4465 is 0x1171 and gives 71 11 8E EE.
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, position, length);
    position += length;
  } while (position < raw.size());
  // Adler-32 of the uncompressed bytes: for the single byte 97 both sums are 98, giving
  // 0x00620062.
  std::uint32_t a = 1, b = 0;
  for (char byte : raw) {
    a = (a + static_cast<unsigned char>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  AppendBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
  // The signs are tested before the casts, since a negative size would become a huge one. The
  // exact count keeps the pixel index below in range.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  // The explicit length 5 keeps the zero bytes, at which a plain C string would end.
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string raw;
  // Each row takes one filter byte and three per pixel: 7 bytes at width 2.
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter type None
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
    }
  }
  std::string file = "\x89PNG\r\n\x1a\n";
  AppendChunk(file, "IHDR", header);
  AppendChunk(file, "IDAT", StoredZlib(raw));
  AppendChunk(file, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}
