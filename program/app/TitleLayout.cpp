#include "TitleLayout.h"

#include <cstddef>

#include "SurveyTexts.h"

namespace {

// The offsets at which characters of `text` begin, and its end.
std::vector<std::size_t> CharacterBoundaries(const std::string& text, LeadByteTest isLeadByte) {
  std::vector<std::size_t> boundaries;
  std::size_t i = 0;
  while (i < text.size()) {
    boundaries.push_back(i);
    const bool pair =
        isLeadByte && isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    i += pair ? 2 : 1;
  }
  boundaries.push_back(text.size());
  return boundaries;
}

// The largest n in [0, limit] for which fits(n) holds, given that it holds for 0 and that a text
// that does not fit does not fit either with more characters (widths only grow).
template <typename Fits>
std::size_t LargestFitting(std::size_t limit, Fits fits) {
  std::size_t low = 0, high = limit;
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

// The product code with its middle replaced by the ellipsis, as long as `suffix` after it fits
// in maxWidth. The end gets up to half of the room, the start the rest.
std::string ShortenedCode(const std::string& code, const std::string& suffix, int maxWidth,
                          const TextWidthOf& widthOf, LeadByteTest isLeadByte) {
  const std::vector<std::size_t> at = CharacterBoundaries(code, isLeadByte);
  const std::size_t characters = at.size() - 1;
  auto head = [&](std::size_t n) { return code.substr(0, at[n]); };
  auto tail = [&](std::size_t n) { return code.substr(at[characters - n]); };
  const int room = maxWidth - widthOf(std::string(TitleEllipsis) + suffix);
  std::size_t tailCount = LargestFitting(characters, [&](std::size_t n) {
    const std::size_t start = at[characters - n];
    return n == 0 || widthOf(code.data() + start, code.size() - start) <= room / 2;
  });
  auto line = [&](std::size_t headCount, std::size_t tailLength) {
    return head(headCount) + TitleEllipsis + tail(tailLength) + suffix;
  };
  // What the halves measured alone may differ from the line by a pixel (kerning): the end gives
  // way until the line fits.
  while (tailCount > 0 && widthOf(line(0, tailCount)) > maxWidth) --tailCount;
  const std::size_t headCount = LargestFitting(characters - tailCount, [&](std::size_t n) {
    return n == 0 || widthOf(line(n, tailCount)) <= maxWidth;
  });
  return line(headCount, tailCount);
}

}  // namespace

TitleLayout LayOutTitle(const std::string& productCode, int maxWidth, const TextWidthOf& widthOf,
                        LeadByteTest isLeadByte) {
  TitleLayout layout;
  const std::string title = TitleText(productCode);
  if (widthOf(title) <= maxWidth) {
    layout.Lines = {title};
    return layout;
  }
  // The first line ends at the last blank before which it still fits; widths only grow, so the
  // search ends at the first blank that is too far.
  std::size_t lastFitting = std::string::npos;
  for (std::size_t blank = title.find(' '); blank != std::string::npos;
       blank = title.find(' ', blank + 1)) {
    if (widthOf(title.data(), blank) > maxWidth) break;
    lastFitting = blank;
  }
  if (lastFitting != std::string::npos &&
      widthOf(title.data() + lastFitting + 1, title.size() - lastFitting - 1) <= maxWidth) {
    layout.Lines = {title.substr(0, lastFitting), title.substr(lastFitting + 1)};
    return layout;
  }
  const std::string question = TitleText("");
  // "Why have you made up your mind to remove" without its blank, and the code with "?".
  layout.Lines = {question.substr(0, question.size() - 2),
                  ShortenedCode(productCode, "?", maxWidth, widthOf, isLeadByte)};
  layout.Shortened = true;
  return layout;
}

int TwoLineTitleTop(int bandTop, int bandBottom, int height) {
  return bandTop + (bandBottom - bandTop - height) / 2;
}
