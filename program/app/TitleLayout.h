#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How the question that names the product fits the room the dialog gives it: on one line when it
// can, else wrapped at a blank into two lines, else on two lines with the product code shortened
// in its middle ("Velmora Studio Pro...ssional 2027"), so that its start and its end, where the
// version stands, stay visible. Plain values in and out; the widths come from a callback.

// The width in pixels of a text in the title's font: `measure` asked with `context` for `length`
// bytes at `text`. A plain pointer pair rather than std::function, whose failure path would bring
// the library's exception support into the program.
struct TextWidthOf {
  int (*measure)(const void* context, const char* text, std::size_t length);
  const void* context;
  int operator()(const char* text, std::size_t length) const {
    return measure(context, text, length);
  }
  int operator()(const std::string& text) const {
    return measure(context, text.data(), text.size());
  }
};
// Whether a byte begins a two-byte character (the ANSI code pages of East Asian Windows); a code
// is never cut between such a pair. Null: every byte is a character.
using LeadByteTest = bool (*)(unsigned char);

// What stands between the kept start and end of a shortened product code.
inline constexpr char TitleEllipsis[] = "...";

struct TitleLayout {
  std::vector<std::string> Lines;  // one or two; none is wider than the room
  bool Shortened = false;          // the product code lost its middle
};

// Lays out TitleText(productCode) for a room `maxWidth` pixels wide, which must hold the question
// up to "remove" and a few characters (the dialog's holds about 55). Every line is measured as it
// is shown. The second line is wrapped at the last blank that lets the first one fit; when what
// then remains does not fit either, the first line is the question up to "remove" and the second
// the product code, shortened to fit with "?" after it.
TitleLayout LayOutTitle(const std::string& productCode, int maxWidth, const TextWidthOf& widthOf,
                        LeadByteTest isLeadByte = nullptr);

// The top of a title of `height` pixels on two lines: centred in the band between the bottom of
// the strip above it and the top of the group below it.
int TwoLineTitleTop(int bandTop, int bandBottom, int height);
