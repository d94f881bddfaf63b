#include "OsVersion.h"

#include <cstring>

namespace {

constexpr std::uint32_t PlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr std::uint32_t PlatformNT = 2;       // VER_PLATFORM_WIN32_NT

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string TrimBlanksAndControls(const std::string& text) {
  std::string::size_type first = 0;
  std::string::size_type last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

OsKind ClassifyWindows9x(const OsVersion& v) {
  const std::string servicePack = TrimBlanksAndControls(v.ServicePack);
  if (v.MinorVersion < 10) return servicePack == "B" ? 2 : 1;
  if (v.MinorVersion < 90) {
    // A 4.90 kernel means Windows ME even when the numbers say Windows 98.
    if (v.KernelProductVersion == KernelProductVersionWindowsMe) return 5;
    return servicePack == "A" ? 4 : 3;
  }
  if (v.MinorVersion == 90) return 5;
  return 0;
}

OsKind ClassifyWindowsNT(const OsVersion& v) {
  switch (v.MajorVersion) {
    case 3:
      if (v.MinorVersion == 1) return 6;
      if (v.MinorVersion == 5) return 7;
      if (v.MinorVersion == 51) return 8;
      return 0;
    case 4:
      return 9;
    case 5:
      if (v.MinorVersion == 0) return 10;
      if (v.MinorVersion == 1) return 11;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void ReadOsVersion(OsQueries& queries, OsVersion& version) {
  OsQueries::VersionNumbers numbers;
  if (queries.QueryVersion(numbers)) {
    version.PlatformId = numbers.PlatformId;
    version.MajorVersion = numbers.MajorVersion;
    version.MinorVersion = numbers.MinorVersion;
    version.ServicePack =
        numbers.ServicePack.substr(0, numbers.ServicePack.find('\0')).substr(0, 128);
  }
  version.IsNT = version.PlatformId == PlatformNT;
  version.KernelProductVersion = 0;
  if (!version.IsNT) {
    FixedFileInfo block{};
    if (queries.ReadFixedFileInfo(queries.LoadedKernelPath(), block)) {
      version.KernelProductVersion = block[FixedFileInfoProductVersionMS];
    }
  }
}

OsKind ClassifyOsVersion(const OsVersion& version) {
  switch (version.PlatformId) {
    case PlatformWindows:
      return ClassifyWindows9x(version);
    case PlatformNT:
      return ClassifyWindowsNT(version);
    default:
      return 0;
  }
}

OsKind DetectOsKind(OsQueries& queries, OsVersion& version) {
  ReadOsVersion(queries, version);
  return ClassifyOsVersion(version);
}

bool CopyFixedFileInfo(const void* data, std::size_t length, FixedFileInfo& block) {
  if (data == nullptr || length != sizeof(FixedFileInfo)) return false;
  std::memcpy(block.data(), data, sizeof(FixedFileInfo));
  return true;
}
