/*
 * Splits a product code into product and version by testing its last word, with blanks and
 * underscores as separators; when the test fails, the code comes back unchanged with an empty
 * version.
 */
#include "VersionSplit.h"

namespace stats {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsVersionToken(std::string_view word) {
  if (word.empty() || word.size() > MaxVersionLength) return false;
  const bool startsRight = IsDigit(word[0]) || ((word[0] == 'v' || word[0] == 'V') &&
                                                word.size() > 1 && IsDigit(word[1]));
  if (!startsRight) return false;
  for (const char c : word) {
    if (!IsDigit(c) && !IsLetter(c) && c != '.' && c != '-' && c != '+') return false;
  }
  return true;
}

}  // namespace

// Works backwards from the end: "App_v2.1" has its last word at 4, and skipping the separator puts
// the product's end at 3, giving "App" and "v2.1".
ProductVersion SplitProductVersion(std::string_view code) {
  const ProductVersion whole{std::string(code), ""};
  std::size_t end = code.size();
  while (end > 0 && IsSeparator(code[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !IsSeparator(code[start - 1])) --start;
  if (!IsVersionToken(code.substr(start, end - start))) return whole;
  std::size_t productEnd = start;
  while (productEnd > 0 && IsSeparator(code[productEnd - 1])) --productEnd;
  // A code that is nothing but a version, such as "2.1", stays the product, so the product is not
  // left empty.
  if (productEnd == 0) return whole;
  return ProductVersion{std::string(code.substr(0, productEnd)),
                        std::string(code.substr(start, end - start))};
}

}  // namespace stats
