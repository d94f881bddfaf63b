#pragma once

#include <string>

// The product code of a command line: its first argument, with every "_" made a blank
// (wire::ProductCodeBlank). The empty text when there is no argument.
std::string ProductCodeFromCommandLine(const std::string& commandLine);

// The product code of this process's own command line (GetCommandLineA).
std::string ReadProductCode();
