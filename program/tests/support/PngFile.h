#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an image as a PNG file (8-bit RGB, the pixel data stored without compression), so that a
// test can leave a picture of what it saw in the build tree. `pixels` holds width * height values
// 0x00RRGGBB, row by row from the top. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint32_t>& pixels);
