#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "WireContract.h"

// What the program knows of the running Windows version, and its classification into one of
// the named kinds. The classification reads only this record; the Windows queries that fill it
// stand behind OsQueries, so that it can be built and exercised without Windows.

struct OsVersion {
  std::uint32_t PlatformId = 0;  // 1: Windows 95 family, 2: NT family
  std::uint32_t MajorVersion = 0;
  std::uint32_t MinorVersion = 0;
  std::string ServicePack;                 // szCSDVersion up to its first NUL, at most 128 bytes
  bool IsNT = false;                       // PlatformId == 2
  std::uint32_t KernelProductVersion = 0;  // dwProductVersionMS of the loaded kernel32.dll, 0 on NT
  // The NT family only: dwBuildNumber, and from NT 5 on wProductType of OSVERSIONINFOEXA
  // (ProductTypeUnknown before NT 5, where it is not asked for, and when the query fails). They
  // tell Windows 11 from 10 and a server from a workstation of the same version numbers.
  std::uint32_t BuildNumber = 0;
  std::uint8_t ProductType = 0;
};

inline constexpr std::uint8_t ProductTypeUnknown = 0;
inline constexpr std::uint8_t ProductTypeWorkstation = 1;       // VER_NT_WORKSTATION
inline constexpr std::uint8_t ProductTypeDomainController = 2;  // VER_NT_DOMAIN_CONTROLLER
inline constexpr std::uint8_t ProductTypeServer = 3;            // VER_NT_SERVER

// The kinds of Windows that the program names, in the order of wire::WindowsNames.
enum class OsKind {
  Unknown,
  Windows95,
  Windows95Osr2,
  Windows98,
  Windows98SE,
  WindowsMe,
  WindowsNT31,
  WindowsNT35,
  WindowsNT351,
  WindowsNT4,
  Windows2000,
  WindowsXP,
  WindowsServer2003,
  WindowsVista,
  WindowsServer2008,
  Windows7,
  WindowsServer2008R2,
  Windows8,
  WindowsServer2012,
  Windows81,
  WindowsServer2012R2,
  Windows10,
  Windows11,
  WindowsServer2016,
  WindowsServer2019,
  WindowsServer2022,
  WindowsServer2025,
  Count,  // the number of kinds, not a kind
};

static_assert(wire::WindowsNameCount == static_cast<int>(OsKind::Count),
              "one name for each kind in wire::WindowsNames, in the order of OsKind");

// The kind's name in wire::WindowsNames.
constexpr const char* NameOf(OsKind kind) { return wire::WindowsNames[static_cast<int>(kind)]; }

inline constexpr std::uint32_t KernelProductVersionWindowsMe = 0x0004005A;  // 4.90

// The fixed version block of a file (VS_FIXEDFILEINFO): thirteen 32-bit words.
using FixedFileInfo = std::array<std::uint32_t, 13>;
inline constexpr int FixedFileInfoProductVersionMS = 4;  // word index of dwProductVersionMS

// The platform's answers that ReadOsVersion needs.
class OsQueries {
 public:
  virtual ~OsQueries() = default;

  struct VersionNumbers {
    std::uint32_t PlatformId = 0;
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0;  // dwBuildNumber as the call gives it
    std::string ServicePack;
  };
  // GetVersionExA with the plain OSVERSIONINFOA, which every version takes; false when it fails.
  virtual bool QueryVersion(VersionNumbers& numbers) = 0;
  // GetVersionExA with OSVERSIONINFOEXA, for its wProductType; false when it fails. Windows 95,
  // 98, ME and NT 4.0 before SP6 refuse the larger structure, so it is asked only on NT 5 on.
  virtual bool QueryProductType(std::uint8_t& productType) = 0;
  // The full path of the kernel32.dll that is loaded in this process ("" when unknown).
  virtual std::string LoadedKernelPath() = 0;
  // The fixed version block of a file; false, block untouched, when it has none of 52 bytes.
  virtual bool ReadFixedFileInfo(const std::string& path, FixedFileInfo& block) = 0;
};

// Refreshes the record from the platform. A failed version query keeps the previous numbers;
// IsNT is recomputed and the kernel's product version is read again (Windows 95 family only), and
// so are the build number and the product type (NT family only; the product type from NT 5 on).
void ReadOsVersion(OsQueries& queries, OsVersion& version);

// The kind that the record describes; every unrecognised combination is OsKind::Unknown.
OsKind ClassifyOsVersion(const OsVersion& version);

// ReadOsVersion, then ClassifyOsVersion: nothing is cached.
OsKind DetectOsKind(OsQueries& queries, OsVersion& version);

// Copies a version resource's root block into block when it is exactly a fixed block (52 bytes).
bool CopyFixedFileInfo(const void* data, std::size_t length, FixedFileInfo& block);
