/*
 * Reads a disk floor from its text form, turns it into bytes for a given file system, and formats
 * byte counts for people. ParseDiskFloor lets ParsePart fill the size or the share of one
 * DiskFloor, so the two may come in either order. A share becomes bytes only in FloorBytes, which
 * is given the file system's size.
 */
#include "DiskFloor.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace stats {
namespace {

// One part of the text: digits with an optional fraction, then K/M/G/T or %.
bool ParsePart(std::string_view part, DiskFloor& floor) {
  std::size_t end = 0;
  double value = 0;
  bool digits = false, fraction = false;
  double scale = 1;
  while (end < part.size() && ((part[end] >= '0' && part[end] <= '9') || part[end] == '.')) {
    if (part[end] == '.') {
      if (fraction) return false;
      fraction = true;
    } else {
      digits = true;
      if (fraction) {
        scale /= 10;
        // For "1.5G" this adds 5 * 0.1 to 1, and the factor of G then makes 1610612736 bytes.
        value += (part[end] - '0') * scale;
      } else {
        value = value * 10 + (part[end] - '0');
      }
    }
    ++end;
  }
  // A lone "." has no digits and is refused, while "5." reads as 5.
  if (!digits || value > 1e18) return false;
  const std::string_view unit = part.substr(end);
  if (unit == "%") {
    // A second share, as in "5%,6%", is refused instead of replacing the first; sizes follow the
    // same rule below.
    if (value > 100 || floor.percent) return false;
    floor.percent = value;
    return true;
  }
  static const struct {
    std::string_view name;
    double factor;
  } units[] = {{"", 1},
               {"K", 1024.0},
               {"M", 1024.0 * 1024},
               {"G", 1024.0 * 1024 * 1024},
               {"T", 1024.0 * 1024 * 1024 * 1024}};
  for (const auto& candidate : units) {
    if (unit != candidate.name) continue;
    const double bytes = value * candidate.factor;
    // The bound keeps the value within 64 bits, so that the cast is well defined.
    if (bytes > 9e18 || floor.bytes) return false;
    floor.bytes = static_cast<std::uint64_t>(bytes);
    return true;
  }
  return false;
}

}  // namespace

std::optional<DiskFloor> ParseDiskFloor(std::string_view text) {
  DiskFloor floor;
  if (text == "0") return floor;
  const std::size_t comma = text.find(',');
  if (!ParsePart(text.substr(0, comma), floor)) return std::nullopt;
  // Only the first comma splits: "1,2,3" leaves "2,3" as the second part, whose unit ",3" matches
  // nothing.
  if (comma != std::string_view::npos && !ParsePart(text.substr(comma + 1), floor)) {
    return std::nullopt;
  }
  return floor;
}

std::uint64_t FloorBytes(const DiskFloor& floor, std::uint64_t totalBytes) {
  std::uint64_t result = std::numeric_limits<std::uint64_t>::max();
  bool any = false;
  if (floor.bytes) {
    result = std::min(result, *floor.bytes);
    any = true;
  }
  // With "1G,5%", a file system of 10 GiB gets a floor of 512 MiB, and one of 100 GiB gets 1 GiB.
  if (floor.percent) {
    result = std::min(
        result, static_cast<std::uint64_t>(static_cast<double>(totalBytes) * *floor.percent / 100));
    any = true;
  }
  return any ? result : 0;
}

std::string FormatBytes(std::uint64_t bytes) {
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The second condition stops at the last unit, so 2048 TiB is printed as "2048.0 TiB".
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace stats
