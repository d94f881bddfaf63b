#include "VersionQueries_win.h"

#include <cstring>
#include <vector>

std::string ModuleFileName(HMODULE module) {
  // A path of MAX_PATH characters and its terminating NUL.
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
  return std::string(buffer, length);
}

bool ReadFixedFileInfo(const std::string& path, FixedFileInfo& block) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<char> resource(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, resource.data())) return false;
  void* root = nullptr;
  UINT rootLength = 0;
  char rootName[] = "\\";
  if (!VerQueryValueA(resource.data(), rootName, &root, &rootLength)) return false;
  return CopyFixedFileInfo(root, rootLength, block);
}

bool WindowsOsQueries::QueryVersion(VersionNumbers& numbers) {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  static_assert(sizeof info == 148, "OSVERSIONINFOA is 148 bytes");
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return false;
  numbers.PlatformId = info.dwPlatformId;
  numbers.MajorVersion = info.dwMajorVersion;
  numbers.MinorVersion = info.dwMinorVersion;
  numbers.BuildNumber = info.dwBuildNumber;
  numbers.ServicePack.assign(info.szCSDVersion,
                             strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
  return true;
}

namespace {

// OSVERSIONINFOEXA, spelled out here: the headers declare it only for targets from Windows 2000 on,
// and the program is built for Windows 95 and NT 4.0.
struct OsVersionInfoExA {
  OSVERSIONINFOA base;
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OsVersionInfoExA) == 156, "OSVERSIONINFOEXA is 156 bytes");

}  // namespace

bool WindowsOsQueries::QueryProductType(std::uint8_t& productType) {
  OsVersionInfoExA info;
  std::memset(&info, 0, sizeof info);
  info.base.dwOSVersionInfoSize = sizeof info;
  // GetVersionExA tells the structure's kind by its size field.
  if (!GetVersionExA(&info.base)) return false;
  productType = info.wProductType;
  return true;
}

std::string WindowsOsQueries::LoadedKernelPath() {
  // The copy that is actually loaded, not a file looked up by name.
  return ModuleFileName(GetModuleHandleA("kernel32.dll"));
}

bool WindowsOsQueries::ReadFixedFileInfo(const std::string& path, FixedFileInfo& block) {
  return ::ReadFixedFileInfo(path, block);
}
