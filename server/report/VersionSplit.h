#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stats {

// A product code cut into the product and its version: the program sends one code, and a
// maker who wants versions told apart puts the version at its end ("Velmora Studio 2.4.1").
struct ProductVersion {
  std::string product;
  std::string version;  // "" when the code names no version
};

// The longest version token taken, in bytes: longer trailing words are names, not versions, and
// the version is a key of the daily counts.
constexpr std::size_t MaxVersionLength = 64;

// Splits a trailing version token off a decoded product code. The token is the code's last word
// (after its last blank or '_', trailing blanks and '_' left out) when it starts with an ASCII
// digit, or with 'v' or 'V' and a digit, holds only ASCII digits, letters, '.', '-' and '+', and
// is at most MaxVersionLength bytes long. The product is what stands before it, without the
// blanks and '_' in between. A code that is only such a token, or where nothing stands before
// it, is not split: the product is the whole code and the version "". Pure: no I/O.
ProductVersion SplitProductVersion(std::string_view code);

}  // namespace stats
