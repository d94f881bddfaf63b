#pragma once

#include <string>
#include <vector>

// The demo product of examples/nsis as the tests see it on the machine: the Add/Remove Programs
// entry its installer writes and the files it puts into the install folder.

// The product's entry under HKEY_LOCAL_MACHINE.
extern const char DemoProductKey[];

// A string value of the product's entry; empty when the entry or the value is not there.
std::string DemoProductValue(const char* name);
bool DemoProductRegistered();

// The files of the product, relative to its install folder, the survey program among them.
const std::vector<std::string>& DemoProductFiles();
// Those of DemoProductFiles that exist under `folder`.
std::vector<std::string> DemoProductFilesIn(const std::string& folder);
bool FolderExists(const std::string& folder);

// Removes what an earlier, failed run may have left in `folder` and the product's entry, so that
// a test starts from a machine without the product.
void RemoveDemoProductLeftovers(const std::string& folder);
