#pragma once

#include <windows.h>

#include <string>

#include "OsVersion.h"

// The full path of a module loaded in this process; "" for a handle the process does not hold.
std::string ModuleFileName(HMODULE module);

// The fixed version block of a file's version resource; false, block untouched, when the file has
// no version resource or its root block is not exactly 52 bytes.
bool ReadFixedFileInfo(const std::string& path, FixedFileInfo& block);

// OsQueries answered by Windows itself.
class WindowsOsQueries final : public OsQueries {
 public:
  bool QueryVersion(VersionNumbers& numbers) override;
  bool QueryProductType(std::uint8_t& productType) override;
  std::string LoadedKernelPath() override;
  bool ReadFixedFileInfo(const std::string& path, FixedFileInfo& block) override;
};
