#include "OsVersion.h"

#include <cstring>

namespace {

constexpr std::uint32_t PlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr std::uint32_t PlatformNT = 2;       // VER_PLATFORM_WIN32_NT
// The most bytes of szCSDVersion that the record keeps (the field's size).
constexpr std::size_t ServicePackLimit = 128;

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
  if (v.MinorVersion < 10) return servicePack == "B" ? OsKind::Windows95Osr2 : OsKind::Windows95;
  if (v.MinorVersion < 90) {
    // A 4.90 kernel means Windows ME even when the numbers say Windows 98.
    if (v.KernelProductVersion == KernelProductVersionWindowsMe) return OsKind::WindowsMe;
    return servicePack == "A" ? OsKind::Windows98SE : OsKind::Windows98;
  }
  if (v.MinorVersion == 90) return OsKind::WindowsMe;
  return OsKind::Unknown;
}

// From NT 5.2 on one pair of version numbers names a workstation and a server, told apart by the
// product type; without it (the query failed) the workstation, the far more common one, is named.
bool IsServer(const OsVersion& v) {
  return v.ProductType != ProductTypeUnknown && v.ProductType != ProductTypeWorkstation;
}

OsKind WorkstationOrServer(const OsVersion& v, OsKind workstation, OsKind server) {
  return IsServer(v) ? server : workstation;
}

// Windows 10, 11 and the servers from 2016 on all report 10.0. Windows 11 begins at build 22000;
// each server with long-term support has a build number of its own, which its updates keep (the
// servers of the semi-annual channel between them have others and are not named).
OsKind ClassifyWindows10Family(const OsVersion& v) {
  if (!IsServer(v)) return v.BuildNumber >= 22000 ? OsKind::Windows11 : OsKind::Windows10;
  switch (v.BuildNumber) {
    case 14393:
      return OsKind::WindowsServer2016;
    case 17763:
      return OsKind::WindowsServer2019;
    case 20348:
      return OsKind::WindowsServer2022;
    case 26100:
      return OsKind::WindowsServer2025;
    default:
      return OsKind::Unknown;
  }
}

OsKind ClassifyWindowsNT(const OsVersion& v) {
  switch (v.MajorVersion) {
    case 3:
      if (v.MinorVersion == 1) return OsKind::WindowsNT31;
      if (v.MinorVersion == 5) return OsKind::WindowsNT35;
      if (v.MinorVersion == 51) return OsKind::WindowsNT351;
      return OsKind::Unknown;
    case 4:
      return OsKind::WindowsNT4;
    case 5:
      if (v.MinorVersion == 0) return OsKind::Windows2000;
      if (v.MinorVersion == 1) return OsKind::WindowsXP;
      // 5.2 on a workstation is Windows XP Professional x64 Edition.
      if (v.MinorVersion == 2)
        return v.ProductType == ProductTypeWorkstation ? OsKind::WindowsXP
                                                       : OsKind::WindowsServer2003;
      return OsKind::Unknown;
    case 6:
      switch (v.MinorVersion) {
        case 0:
          return WorkstationOrServer(v, OsKind::WindowsVista, OsKind::WindowsServer2008);
        case 1:
          return WorkstationOrServer(v, OsKind::Windows7, OsKind::WindowsServer2008R2);
        case 2:
          return WorkstationOrServer(v, OsKind::Windows8, OsKind::WindowsServer2012);
        case 3:
          return WorkstationOrServer(v, OsKind::Windows81, OsKind::WindowsServer2012R2);
        default:
          return OsKind::Unknown;
      }
    case 10:
      return v.MinorVersion == 0 ? ClassifyWindows10Family(v) : OsKind::Unknown;
    default:
      return OsKind::Unknown;
  }
}

}  // namespace

void ReadOsVersion(OsQueries& queries, OsVersion& version) {
  OsQueries::VersionNumbers numbers;
  if (queries.QueryVersion(numbers)) {
    version.PlatformId = numbers.PlatformId;
    version.MajorVersion = numbers.MajorVersion;
    version.MinorVersion = numbers.MinorVersion;
    version.BuildNumber = numbers.BuildNumber;
    version.ServicePack =
        numbers.ServicePack.substr(0, numbers.ServicePack.find('\0')).substr(0, ServicePackLimit);
  }
  version.IsNT = version.PlatformId == PlatformNT;
  // On the Windows 95 family dwBuildNumber repeats the version numbers in its high word.
  if (!version.IsNT) version.BuildNumber = 0;
  version.ProductType = ProductTypeUnknown;
  if (version.IsNT && version.MajorVersion >= 5) {
    std::uint8_t productType = ProductTypeUnknown;
    if (queries.QueryProductType(productType)) version.ProductType = productType;
  }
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
  if (data == nullptr || length != sizeof(FixedFileInfo)) return false;
  std::memcpy(block.data(), data, sizeof(FixedFileInfo));
  return true;
}
