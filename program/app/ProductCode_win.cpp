/*
 * Applies the product code parser to the running process's ANSI command line.
 */
#include <windows.h>

#include "ProductCode.h"

std::string ReadProductCode() { return ProductCodeFromCommandLine(GetCommandLineA()); }
