/*
 * Looks the demo product up in the registry and on disk anew at each call; the presence check and
 * the cleanup both walk one fixed file list.
 */
#include "DemoProduct_win.h"

#include <windows.h>

const char DemoProductKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraStudio";

std::string DemoProductValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DemoProductKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  char value[1024] = {};
  // Holds one byte back, so the zeroed buffer still ends in a null when the stored data has none.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LONG status =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  // Data over 1023 bytes makes the query fail and so also gives an empty string.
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

const std::vector<std::string>& DemoProductFiles() {
  static const std::vector<std::string> files = {"ReadMe.txt", "Samples\\Welcome.txt",
                                                 "Uninstall.exe", "Remove.exe"};
  return files;
}

std::vector<std::string> DemoProductFilesIn(const std::string& folder) {
  std::vector<std::string> present;
  // Keeps the list's order, so a full install compares equal to DemoProductFiles().
  for (const std::string& file : DemoProductFiles()) {
    if (GetFileAttributesA((folder + "\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES) {
      present.push_back(file);
    }
  }
  return present;
}

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would accept a missing
  // path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveDemoProductLeftovers(const std::string& folder) {
  for (const std::string& file : DemoProductFiles()) DeleteFileA((folder + "\\" + file).c_str());
  // RemoveDirectoryA takes only empty folders, hence files first, then Samples, then its parent.
  RemoveDirectoryA((folder + "\\Samples").c_str());
  RemoveDirectoryA(folder.c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, DemoProductKey);
}
