/*
 * Runs the uchardet detector over the bytes and translates its answer into a Windows code page
 * name through a fixed table. One detector is made for each call and fed all the bytes at once, so
 * no state passes from one guess to the next. Failing to create the detector throws, while every
 * other failure gives an empty string.
 */
#include "CharsetGuess.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

namespace stats {
namespace {

// The detector column must be in upper case, because GuessCodePage upper-cases the reported name
// and then compares it exactly.
struct CharsetName {
  const char* detector;
  const char* windows;
};

// The detector's names, upper-cased, by the Windows page of their script.
constexpr CharsetName kWindowsPages[] = {
    {"WINDOWS-1252", "windows-1252"},
    {"ISO-8859-1", "windows-1252"},
    {"ISO-8859-15", "windows-1252"},
    {"WINDOWS-1250", "windows-1250"},
    {"ISO-8859-2", "windows-1250"},
    {"IBM852", "windows-1250"},
    {"MAC-CENTRALEUROPE", "windows-1250"},
    {"WINDOWS-1251", "windows-1251"},
    {"ISO-8859-5", "windows-1251"},
    {"KOI8-R", "windows-1251"},
    {"KOI8-U", "windows-1251"},
    {"IBM855", "windows-1251"},
    {"IBM866", "windows-1251"},
    {"MAC-CYRILLIC", "windows-1251"},
    {"WINDOWS-1253", "windows-1253"},
    {"ISO-8859-7", "windows-1253"},
    {"WINDOWS-1254", "windows-1254"},
    {"ISO-8859-9", "windows-1254"},
    {"SHIFT_JIS", "CP932"},
    {"EUC-JP", "CP932"},
    {"ISO-2022-JP", "CP932"},
    {"GB18030", "CP936"},
    {"GB2312", "CP936"},
    {"HZ-GB-2312", "CP936"},
    {"BIG5", "CP950"},
    {"EUC-TW", "CP950"},
    {"EUC-KR", "CP949"},
    {"UHC", "CP949"},
    {"ISO-2022-KR", "CP949"},
};

// Lets unique_ptr free the C handle on every way out of GuessCodePage, the early return included.
struct DetectorDeleter {
  void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

}  // namespace

std::string GuessCodePage(std::string_view bytes) {
  const std::unique_ptr<struct uchardet, DetectorDeleter> detector(uchardet_new());
  if (!detector) throw std::bad_alloc();
  // A non-zero return is the detector running out of memory; it then has no answer, which is
  // what the caller is told.
  if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return {};
  // Tells the detector that no more bytes follow, so that it settles on an answer; it has to come
  // before the charset is asked for.
  uchardet_data_end(detector.get());
  const char* charset = uchardet_get_charset(detector.get());
  std::string name = charset == nullptr ? "" : charset;
  // Makes the lookup independent of letter case: "Shift_JIS" becomes "SHIFT_JIS" and yields CP932.
  // The lambda takes unsigned char because toupper is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const CharsetName& known : kWindowsPages) {
    if (name == known.detector) return known.windows;
  }
  // Reached when the name is empty or has no row, as with UTF-8.
  return {};
}

}  // namespace stats
