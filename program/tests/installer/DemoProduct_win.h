#pragma once

#include <string>
#include <vector>

// The demo product of examples/nsis and examples/wix as the tests see it on the machine: the
// files that either package puts into the install folder, the Add/Remove Programs entry that the
// NSIS installer writes, and the MSI packages installed under the demo's upgrade code.

// The NSIS installer's entry under HKEY_LOCAL_MACHINE.
extern const char DemoProductKey[];
// The upgrade code of examples/wix/VelmoraStudio.wxs, which every version of the package shares.
extern const char DemoUpgradeCode[];

// A string value of the NSIS installer's entry; empty when the entry or the value is not there.
std::string DemoProductValue(const char* name);
bool DemoProductRegistered();

// The files of the product relative to its install folder, the survey program among them: those
// of the NSIS installer (with its uninstaller Remove.exe) and those of the MSI package.
const std::vector<std::string>& NsisProductFiles();
const std::vector<std::string>& MsiProductFiles();
// Those of `files` that exist under `folder`.
std::vector<std::string> FilesIn(const std::string& folder, const std::vector<std::string>& files);
bool FolderExists(const std::string& folder);

// The product codes of the installed MSI packages of the demo, each with its version.
struct InstalledPackage {
  std::string productCode;
  std::string version;
};
std::vector<InstalledPackage> InstalledDemoPackages();

// Removes files that an earlier, failed run may have left in `folder` and the NSIS installer's
// entry, so that a test starts from a machine without the product. (Installed MSI packages are
// removed by msiexec, which the tests start.)
void RemoveDemoProductLeftovers(const std::string& folder);
