/*
 * Reports what is present of a demo product, from the registry, the disk and the Windows Installer
 * database, and clears away what an installation left. The registry functions and the cleanup
 * share one uninstall key, and the file lists hold paths relative to a folder that the caller
 * passes. Absence is reported as false or an empty result, not as an error.
 */
#include "DemoProduct_win.h"

#include <windows.h>
// After windows.h, which it needs.
#include <msi.h>

const char DemoProductKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraStudio";
const char DemoUpgradeCode[] = "{6C1D5E2A-4B7F-4E0B-9C61-2F8E0D7A9B31}";

// A missing key, a missing value, another type than REG_SZ and a text that does not fit all give
// an empty string.
std::string DemoProductValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DemoProductKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  char value[1024] = {};
  // One byte is held back because registry strings may be stored without a terminator; the zeroed
  // last byte then ends the text.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG status =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : std::string();
}

bool DemoProductRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DemoProductKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

const std::vector<std::string>& NsisProductFiles() {
  static const std::vector<std::string> files = {"ReadMe.txt", "Samples\\Welcome.txt",
                                                 "Uninstall.exe", "Remove.exe"};
  return files;
}

const std::vector<std::string>& MsiProductFiles() {
  static const std::vector<std::string> files = {"ReadMe.txt", "Samples\\Welcome.txt",
                                                 "Uninstall.exe"};
  return files;
}

// Returns the names as given, still relative and in the order of the list.
std::vector<std::string> FilesIn(const std::string& folder, const std::vector<std::string>& files) {
  std::vector<std::string> present;
  for (const std::string& file : files) {
    if (GetFileAttributesA((folder + "\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES) {
      present.push_back(file);
    }
  }
  return present;
}

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<InstalledPackage> InstalledDemoPackages() {
  std::vector<InstalledPackage> packages;
  // A product code is 38 characters with its braces, plus the terminator.
  char code[39] = {};
  for (DWORD index = 0; MsiEnumRelatedProductsA(DemoUpgradeCode, 0, index, code) == ERROR_SUCCESS;
       ++index) {
    char version[64] = {};
    DWORD size = sizeof version;
    if (MsiGetProductInfoA(code, INSTALLPROPERTY_VERSIONSTRING, version, &size) != ERROR_SUCCESS) {
      // A package whose version cannot be read is still listed, with an empty version.
      version[0] = '\0';
    }
    packages.push_back({code, version});
  }
  return packages;
}

void RemoveDemoProductLeftovers(const std::string& folder) {
  for (const std::string& file : NsisProductFiles()) DeleteFileA((folder + "\\" + file).c_str());
  // RemoveDirectoryA removes only empty directories, so the files go first, then the subfolder,
  // then the folder. A file that is not in the list keeps its folder in place.
  RemoveDirectoryA((folder + "\\Samples").c_str());
  RemoveDirectoryA(folder.c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, DemoProductKey);
}
