#pragma once

#include <string>

// The number that text begins with: an optional "+" or "-", then the decimal digits up to the
// first byte that is not a digit; 0 when no digit follows. Blanks are not skipped. There is no
// overflow check: a number beyond 32 bits wraps around modulo 2^32, as a 32-bit accumulator
// would, so that no input is undefined.
int LeadingInteger(const std::string& text);
