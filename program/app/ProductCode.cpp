/*
 * Takes the product code from a command line and restores its blanks: Photo_Tool becomes "Photo
 * Tool".
 */
#include "ProductCode.h"

#include <algorithm>

#include "CommandLine.h"
#include "WireContract.h"

std::string ProductCodeFromCommandLine(const std::string& commandLine) {
  std::string code = CommandLineArgument(commandLine, 1);
  std::replace(code.begin(), code.end(), wire::ProductCodeBlank, ' ');
  return code;
}
