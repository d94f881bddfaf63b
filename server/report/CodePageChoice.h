#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace stats {

// One code page's reading of a text: the code page's name as the maker wrote it ("windows-1251",
// "CP932", ...), the text decoded in it, and whether every byte decoded (a byte the code page
// does not map, or a double-byte sequence cut short, is a reading that cannot be right).
struct CodePageReading {
  std::string_view codePage;
  std::string_view utf8;
  bool decodesCleanly = true;
};

// Which of `readings` of `bytes` is most likely the one the user typed; an index into
// `readings`, which must not be empty. `detectorGuess` is the charset detector's Windows code
// page for the bytes ("" for none): it counts only when it is one of the readings, and weighs
// about as much as a few letters, so that the rules below decide short texts, which the detector
// reads poorly. The rules:
// - A reading that does not decode cleanly loses to any that does.
// - In a one-byte code page, each non-ASCII letter counts for the reading, unless its word mixes
//   Latin with Cyrillic or Greek letters (what Cyrillic read as Latin looks like between ASCII
//   letters), or is a Latin word made only of accented letters (a word of Cyrillic or Greek read
//   as Latin), or is a word of three Cyrillic or Greek letters or more without a vowel (Latin
//   read as Cyrillic or Greek), or its case flips inside the word. A symbol (§, ¤, ³, ...) counts
//   against it, and so does punctuation inside a word.
// - In a double-byte code page (932, 936, 949, 950 by their numbers), each double-byte character
//   counts by where it sits in the code page: the common characters (the first level of each
//   standard, the kana, the Hangul syllables) fully, the rarer ones little; a half-width katakana
//   counts against CP932, and a blank between two double-byte characters against the Chinese and
//   Japanese pages, whose writing does not put blanks between words.
// A tie goes to the earlier reading, so a text that is plain ASCII, or reads the same in several
// code pages, takes the first of the maker's list. Pure: no I/O.
std::size_t ChooseCodePage(std::string_view bytes, const std::vector<CodePageReading>& readings,
                           std::string_view detectorGuess);

}  // namespace stats
