// Prints the product code that this process reads from its own command line, for tests that
// start it with chosen command lines.
#include <cstdio>

#include "ProductCode.h"

int main() {
  std::fputs(ReadProductCode().c_str(), stdout);
  return 0;
}
