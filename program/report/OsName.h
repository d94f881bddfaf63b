#pragma once

#include <string>

// The name of the running Windows version: one of wire::WindowsNames, "Unknown" for any version
// that the program does not know. Asks Windows afresh on every call. The one entry point that the
// rest of the program uses.
std::string OsName();
