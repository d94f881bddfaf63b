#pragma once

#include <string>

// A copy of s with the ASCII letters "a" to "z" raised to "A" to "Z"; every other byte, including
// those from 128 up, is kept. No character set is involved.
std::string UpperAscii(const std::string& s);
