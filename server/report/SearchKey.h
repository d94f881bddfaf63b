#pragma once

#include <string>
#include <string_view>

namespace stats {

// The form of a text that the search compares, so that a search finds a text whatever its case
// and accents: both the stored typed text and the typed search go through it, and the search is
// then "contains" on the keys, the same on every backend.
//
// The steps (ICU): NFKC with full case folding (`Straße` and `STRASSE` → `strasse`, `Σ` and the
// final `ς` → `σ`, full-width Latin → ASCII), then the accents of the combining diacritical marks
// block (U+0300–U+036F) taken off the decomposed text (`gustó` → `gusto`, `ё` → `е`, also `й` →
// `и`), then NFC again. Turkish: the dotted `İ` folds to `i` and the dotless `ı` is read as `i`
// too, so `KAPALI`, `kapalı` and `kapali` find each other (a Turkish-only folding would keep `ı`
// apart and make `I` fold to it, which would part Turkish texts from everyone else's). The Polish
// `ł`, whose stroke is no combining mark, is read as `l`. Marks outside that block are kept:
// Japanese voiced kana (`ガ` is not `カ`), Hangul and Han text come out as they went in. Bytes that
// are not UTF-8 count as U+FFFD.
std::string SearchKey(std::string_view utf8);

}  // namespace stats
