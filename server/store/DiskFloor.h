#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stats {

// How much room the database's file system must keep free before reports are taken: a size,
// a share of the file system, or both (the smaller then counts). Neither: no floor.
struct DiskFloor {
  std::optional<std::uint64_t> bytes;
  std::optional<double> percent;  // of the file system's size, 0..100
};

// "512M", "2G", "1048576" (bytes; K, M, G, T are binary multiples), "5%", "1G,5%" (the
// smaller of the two), "0" (no floor). nullopt for anything else.
std::optional<DiskFloor> ParseDiskFloor(std::string_view text);

// The floor in bytes on a file system of `totalBytes`; 0 for no floor.
std::uint64_t FloorBytes(const DiskFloor& floor, std::uint64_t totalBytes);

// "1.0 GiB", "512.0 MiB", "17 B": for the log and /health.
std::string FormatBytes(std::uint64_t bytes);

}  // namespace stats
