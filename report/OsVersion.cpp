/*
 * Reads the Windows version through OsQueries and maps the numbers to an OsKind. ReadOsVersion
 * fills the record, and ClassifyOsVersion then decides from the record alone, first by platform
 * and then by version numbers. On the Windows 9x side the service pack letter and the kernel's
 * product version settle what the numbers leave open.
 */
#include "OsVersion.h"

#include <cstring>

namespace {

constexpr std::uint32_t PlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr std::uint32_t PlatformNT = 2;       // VER_PLATFORM_WIN32_NT
// The most bytes of szCSDVersion that the record keeps (the field's size).
constexpr std::size_t ServicePackLimit = 128;

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// blanks.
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
  // Minor versions fall into ranges: 0 to 9 is Windows 95, 10 to 89 Windows 98, exactly 90 ME. The
  // letter is compared trimmed, so " B " still selects OSR2.
  if (v.MinorVersion < 10) return servicePack == "B" ? OsKind::Windows95Osr2 : OsKind::Windows95;
  if (v.MinorVersion < 90) {
    // A 4.90 kernel means Windows ME even when the numbers say Windows 98.
    if (v.KernelProductVersion == KernelProductVersionWindowsMe) return OsKind::WindowsMe;
    return servicePack == "A" ? OsKind::Windows98SE : OsKind::Windows98;
  }
  if (v.MinorVersion == 90) return OsKind::WindowsMe;
  return OsKind::Unknown;
}

OsKind ClassifyWindowsNT(const OsVersion& v) {
  switch (v.MajorVersion) {
    case 3:
      if (v.MinorVersion == 1) return OsKind::WindowsNT31;
      if (v.MinorVersion == 5) return OsKind::WindowsNT35;
      if (v.MinorVersion == 51) return OsKind::WindowsNT351;
      return OsKind::Unknown;
    case 4:
      // The major version alone decides here, whereas 3 and 5 need a known minor one: 5.2 gives
      // Unknown.
      return OsKind::WindowsNT4;
    case 5:
      if (v.MinorVersion == 0) return OsKind::Windows2000;
      if (v.MinorVersion == 1) return OsKind::WindowsXP;
      return OsKind::Unknown;
    default:
      return OsKind::Unknown;
  }
}

}  // namespace

void ReadOsVersion(OsQueries& queries, OsVersion& version) {
  OsQueries::VersionNumbers numbers;
  // When the query fails, these four fields keep the caller's values, and the steps below work
  // from them.
  if (queries.QueryVersion(numbers)) {
    version.PlatformId = numbers.PlatformId;
    version.MajorVersion = numbers.MajorVersion;
    version.MinorVersion = numbers.MinorVersion;
    // Cuts at the first null, then at the limit; without a null, find returns npos and the whole
    // text goes on.
    version.ServicePack =
        numbers.ServicePack.substr(0, numbers.ServicePack.find('\0')).substr(0, ServicePackLimit);
  }
  version.IsNT = version.PlatformId == PlatformNT;
  // Reset first, so NT or a failed file read leaves 0 and not an older value.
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
      return OsKind::Unknown;
  }
}

OsKind DetectOsKind(OsQueries& queries, OsVersion& version) {
  ReadOsVersion(queries, version);
  return ClassifyOsVersion(version);
}

bool CopyFixedFileInfo(const void* data, std::size_t length, FixedFileInfo& block) {
  // Any other length is refused and leaves block untouched, so the copy below neither overreads
  // nor fills it partly.
  if (data == nullptr || length != sizeof(FixedFileInfo)) return false;
  std::memcpy(block.data(), data, sizeof(FixedFileInfo));
  return true;
}
