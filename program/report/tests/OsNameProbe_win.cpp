// Prints the name that OsName gives in this process, for tests that start it under a chosen
// Windows version.
#include <cstdio>

#include "OsName.h"

int main() {
  std::fputs(OsName().c_str(), stdout);
  return 0;
}
