/*
 * Builds the search form of a text by passing it through ICU normalizers: fold, take apart, drop
 * the accents, put together again. The order matters, because an accent can be dropped only once
 * it stands apart from its letter.
 */
#include "SearchKey.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace stats {

namespace {

// ICU owns the normalizer, so the reference is kept and never deleted.
const icu::Normalizer2& Instance(const char* name, UNormalization2Mode mode) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getInstance(nullptr, name, mode, status);
  if (U_FAILURE(status) || normalizer == nullptr) {
    throw std::runtime_error(std::string("ICU has no normalizer ") + name + ": " +
                             u_errorName(status));
  }
  return *normalizer;
}

icu::UnicodeString Normalized(const icu::Normalizer2& normalizer, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString result = normalizer.normalize(text, status);
  // Only a bad argument or no memory fail here; neither is the text's doing.
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
  return result;
}

}  // namespace

std::string SearchKey(std::string_view utf8) {
  static const icu::Normalizer2& folded = Instance("nfkc_cf", UNORM2_COMPOSE);
  static const icu::Normalizer2& decomposed = Instance("nfc", UNORM2_DECOMPOSE);
  static const icu::Normalizer2& composed = Instance("nfc", UNORM2_COMPOSE);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  const icu::UnicodeString split = Normalized(decomposed, Normalized(folded, text));
  icu::UnicodeString bare;
  // Going by UTF-16 units is enough: surrogates lie outside the range tested, so no pair is split.
  // For example, "é" arrives as "e" and U+0301, and only the "e" is kept.
  for (std::int32_t i = 0; i < split.length(); ++i) {
    const char16_t unit = split.charAt(i);
    if (unit >= 0x0300 && unit <= 0x036F) continue;
    // Two Latin letters whose stroke or missing dot is no combining mark, read as their base.
    bare.append(unit == u'\u0131' ? u'i' : unit == u'\u0142' ? u'l' : unit);
  }
  std::string key;
  // Composing again rejoins what the split took apart but the loop kept, such as Hangul syllables
  // and voiced kana.
  Normalized(composed, bare).toUTF8String(key);
  return key;
}

}  // namespace stats
