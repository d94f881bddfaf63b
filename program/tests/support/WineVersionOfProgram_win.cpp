/*
 * The constructor writes the version under the program's own key; the destructor deletes that key
 * with its values.
 */
#include "WineVersionOfProgram_win.h"

#include "ChildProcess_win.h"

WineVersionOfProgram::WineVersionOfProgram(const std::string& program, const std::string& version)
    : key_("Software\\Wine\\AppDefaults\\" + program) {
  applied_ = SetUserRegistryString(key_, "Version", version);
}

WineVersionOfProgram::~WineVersionOfProgram() { DeleteUserRegistryKey(key_); }
