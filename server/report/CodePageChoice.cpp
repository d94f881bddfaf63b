#include "CodePageChoice.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace stats {
namespace {

// The number of a code page's name ("windows-1251" and "CP1251" are both 1251); 0 for a name
// that does not end in one.
int CodePageNumber(std::string_view name) {
  std::size_t start = name.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])) != 0) --start;
  if (start == name.size() || name.size() - start > 5) return 0;
  return std::stoi(std::string(name.substr(start)));
}

bool SameCodePage(std::string_view a, std::string_view b) {
  const int number = CodePageNumber(a);
  if (number != 0) return number == CodePageNumber(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Decodes valid UTF-8 (what the decoder makes) into code points.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t point = length == 1   ? byte
                     : length == 2 ? byte & 0x1F
                     : length == 3 ? byte & 0x0F
                                   : byte & 0x07;
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(point);
    i += length;
  }
  return out;
}

enum class Script { None, Latin, Cyrillic, Greek };

struct Letter {
  Script script = Script::None;
  bool upper = false;
  bool lower = false;
};

Letter Classify(char32_t c) {
  if ((c >= 'A' && c <= 'Z')) return {Script::Latin, true, false};
  if ((c >= 'a' && c <= 'z')) return {Script::Latin, false, true};
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return {Script::Latin, true, false};
  if (c >= 0xDF && c <= 0xFF && c != 0xF7) return {Script::Latin, false, true};
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capitals with the even code point, but for 0x139-0x148 and
    // 0x179-0x17E, where the pairs start on an odd one.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool upper = oddPairs ? (c % 2 == 1) : (c % 2 == 0);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return {Script::Latin, false, true};
    return {Script::Latin, upper, !upper};
  }
  if (c >= 0x400 && c <= 0x42F) return {Script::Cyrillic, true, false};
  if (c >= 0x430 && c <= 0x45F) return {Script::Cyrillic, false, true};
  if (c >= 0x490 && c <= 0x4FF) return {Script::Cyrillic, c % 2 == 0, c % 2 == 1};
  if ((c >= 0x386 && c <= 0x38F) || (c >= 0x391 && c <= 0x3AB)) return {Script::Greek, true, false};
  if ((c >= 0x3AC && c <= 0x3CE) || c == 0x390) return {Script::Greek, false, true};
  return {};
}

// Whether a Cyrillic or Greek letter is a vowel: a word of them without one is not a word.
bool IsCyrillicOrGreekVowel(char32_t c) {
  static constexpr std::u32string_view vowels =
      U"аеёиоуыэюяіїєАЕЁИОУЫЭЮЯІЇЄαεηιουωάέήίόύώϊϋΐΰΑΕΗΙΟΥΩΆΈΉΊΌΎΏ";
  return vowels.find(c) != std::u32string_view::npos;
}

// Punctuation that people type in running text: fine between words, wrong inside one.
bool IsTypedPunctuation(char32_t c) {
  switch (c) {
    case 0xA0:
    case 0xAB:
    case 0xBB:
    case 0xBF:
    case 0xA1:
    case 0xB0:
    case 0xB7:
    case 0x2013:
    case 0x2014:
    case 0x2026:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2039:
    case 0x203A:
    case 0x20AC:
    case 0x2116:
      return true;
    default:
      return false;
  }
}

// The one-byte code pages' reading: each non-ASCII letter and symbol, half a point a byte.
double SingleByteScore(std::string_view utf8) {
  const std::vector<char32_t> points = CodePoints(utf8);
  double score = 0;
  std::size_t i = 0;
  while (i < points.size()) {
    const char32_t c = points[i];
    if (Classify(c).script == Script::None) {
      if (c >= 0x80) {
        const bool inWord = i > 0 && i + 1 < points.size() &&
                            Classify(points[i - 1]).script != Script::None &&
                            Classify(points[i + 1]).script != Script::None;
        if (c < 0xA0) {
          score -= 2;  // a C1 control: no one types it
        } else if (IsTypedPunctuation(c)) {
          score -= inWord ? 1 : 0;
        } else {
          score -= 1;
        }
      }
      ++i;
      continue;
    }
    // One word: a run of letters.
    std::size_t end = i;
    int ascii = 0, latin = 0, cyrillic = 0, greek = 0, caseFlips = 0, vowels = 0;
    bool previousLower = false;
    for (; end < points.size(); ++end) {
      const Letter letter = Classify(points[end]);
      if (letter.script == Script::None) break;
      if (points[end] < 0x80) {
        ++ascii;
      } else if (letter.script == Script::Latin) {
        ++latin;
      } else if (letter.script == Script::Cyrillic) {
        ++cyrillic;
      } else {
        ++greek;
      }
      vowels += IsCyrillicOrGreekVowel(points[end]);
      if (letter.upper && previousLower && points[end] >= 0x80) ++caseFlips;
      previousLower = letter.lower;
    }
    const int nonAscii = latin + cyrillic + greek;
    const int scripts = ((ascii + latin) > 0) + (cyrillic > 0) + (greek > 0);
    if (scripts > 1) {
      score -= 0.75 * nonAscii;
    } else if (latin >= 3 && ascii == 0) {
      score -= 0.25 * latin;
    } else if (cyrillic + greek >= 3 && vowels == 0) {
      score -= 0.5 * (cyrillic + greek);
    } else {
      score += 0.5 * nonAscii;
    }
    score -= 0.75 * caseFlips;
    i = end;
  }
  return score;
}

// How common a double-byte character is in its code page: 1 for the first level of the standard
// (and the kana, and the Hangul syllables), a little for the rest, 0 for symbols.
double DoubleByteWeight(int codePage, unsigned lead, unsigned trail) {
  const unsigned code = lead << 8 | trail;
  switch (codePage) {
    case 932:
      if ((code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396)) return 1;
      if (code >= 0x889F && code <= 0x9872) return 1;
      if (code >= 0x989F && code <= 0xEAA4) return 0.3;
      if (lead == 0x81) return 0;
      return 0.05;
    case 936:
      if (trail < 0xA1) return 0.05;
      if (lead >= 0xB0 && lead <= 0xD7) return 1;
      if (lead >= 0xD8 && lead <= 0xF7) return 0.3;
      if (lead >= 0xA1 && lead <= 0xA3) return 0;
      return 0.05;
    case 949:
      if (trail < 0xA1 || lead < 0xA1) return 0.05;
      if (lead >= 0xB0 && lead <= 0xC8) return 1;
      if (lead >= 0xCA && lead <= 0xFD) return 0.3;
      return 0;
    case 950:
      if (code >= 0xA440 && code <= 0xC67E) return 1;
      if (code >= 0xC940 && code <= 0xF9D5) return 0.3;
      if (lead >= 0xA1 && lead <= 0xA3) return 0;
      return 0.05;
    default:
      return 0.05;
  }
}

bool IsLeadByte(int codePage, unsigned byte) {
  if (codePage == 932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return byte >= 0x81 && byte <= 0xFE;
}

// The double-byte code pages' reading, walked on the bytes (a reading that decodes cleanly has
// every lead byte followed by its trail byte).
double DoubleByteScore(int codePage, std::string_view bytes) {
  double score = 0;
  bool previousDouble = false;
  bool blankAfterDouble = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (IsLeadByte(codePage, byte) && i + 1 < bytes.size()) {
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      score += DoubleByteWeight(codePage, byte, trail);
      if (blankAfterDouble && codePage != 949) score -= 1;
      previousDouble = true;
      blankAfterDouble = false;
      ++i;
      continue;
    }
    if (codePage == 932 && byte >= 0xA1 && byte <= 0xDF) score -= 0.5;  // half-width katakana
    if (byte >= 0x80) score -= 1;  // a byte of its own above ASCII: a symbol or unused
    blankAfterDouble = byte == ' ' && previousDouble;
    previousDouble = false;
  }
  return score;
}

bool IsDoubleByte(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

}  // namespace

std::size_t ChooseCodePage(std::string_view bytes, const std::vector<CodePageReading>& readings,
                           std::string_view detectorGuess) {
  bool ascii = true;
  for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || readings.size() == 1) return 0;

  std::size_t best = 0;
  double bestScore = 0;
  bool bestClean = false;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const CodePageReading& reading = readings[i];
    const int number = CodePageNumber(reading.codePage);
    double score =
        IsDoubleByte(number) ? DoubleByteScore(number, bytes) : SingleByteScore(reading.utf8);
    if (!detectorGuess.empty() && SameCodePage(detectorGuess, reading.codePage)) score += 1;
    const bool better = i == 0 || (reading.decodesCleanly && !bestClean) ||
                        (reading.decodesCleanly == bestClean && score > bestScore);
    if (better) {
      best = i;
      bestScore = score;
      bestClean = reading.decodesCleanly;
    }
  }
  return best;
}

}  // namespace stats
