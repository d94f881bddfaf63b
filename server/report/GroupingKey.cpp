#include "GroupingKey.h"

#include <array>

#include "SearchKey.h"

namespace stats {

namespace {

// The blanks that SearchKey leaves as they are (NFKC makes the no-break and the typographic
// spaces, U+3000 among them, a plain blank already): ASCII whitespace, NEL and the line and
// paragraph separators.
std::size_t BlankAt(std::string_view text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
  const std::string_view rest = text.substr(at);
  if (rest.substr(0, 2) == "\xC2\x85") return 2;
  if (rest.substr(0, 3) == "\xE2\x80\xA8" || rest.substr(0, 3) == "\xE2\x80\xA9") return 3;
  return 0;
}

// The length of the trailing punctuation mark that ends `text`, or 0.
std::size_t TrailingMarkLength(std::string_view text) {
  if (text.empty()) return 0;
  switch (text.back()) {
    case '.':
    case '!':
    case '?':
    case ',':
    case ';':
    case ':':
      return 1;
    default:
      break;
  }
  constexpr std::array<std::string_view, 2> ideographic = {"\xE3\x80\x82", "\xE3\x80\x81"};
  for (const std::string_view mark : ideographic) {
    if (text.size() >= mark.size() && text.substr(text.size() - mark.size()) == mark)
      return mark.size();
  }
  return 0;
}

}  // namespace

std::string TrimmedForGrouping(std::string_view folded) {
  std::string key;
  key.reserve(folded.size());
  bool blankPending = false;
  for (std::size_t at = 0; at < folded.size();) {
    if (const std::size_t blank = BlankAt(folded, at)) {
      blankPending = !key.empty();
      at += blank;
      continue;
    }
    if (blankPending) key += ' ';
    blankPending = false;
    key += folded[at++];
  }
  // "printing !!" and "printing. ." lose the marks and the blanks between them.
  for (;;) {
    if (!key.empty() && key.back() == ' ') {
      key.pop_back();
    } else if (const std::size_t mark = TrailingMarkLength(key)) {
      key.resize(key.size() - mark);
    } else {
      break;
    }
  }
  return key;
}

std::string GroupingKey(std::string_view utf8) { return TrimmedForGrouping(SearchKey(utf8)); }

}  // namespace stats
