#include "TextDecoder.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "CharsetGuess.h"
#include "CodePageChoice.h"

namespace stats {
namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Owns one iconv descriptor. A descriptor keeps shift state, so each conversion opens its own
// and threads never share one.
class IconvHandle {
 public:
  explicit IconvHandle(const std::string& codePage)
      : handle_(iconv_open("UTF-8", codePage.c_str())) {}
  ~IconvHandle() {
    if (Valid()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

enum class Step { Done, Invalid, Incomplete };

// Converts as much of `in` as iconv takes, appending to `out`, and says why it stopped.
Step Convert(iconv_t handle, const char*& in, std::size_t& inLeft, std::string& out) {
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // iconv takes a non-const input pointer for historical reasons; it never writes through it.
    char* inPtr = const_cast<char*>(in);
    const std::size_t result = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    in = inPtr;
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG) continue;
    return error == EINVAL ? Step::Incomplete : Step::Invalid;
  }
  return Step::Done;
}

// The name iconv opens for `codePage`. glibc knows the Windows code pages 1250 to 1258 by their
// "windows-" names, but the East Asian and Thai ones (874, 932, 936, 949, 950) only as "CPnnn";
// so a "windows-nnn" name that iconv refuses is tried as "CPnnn".
std::string IconvName(const std::string& codePage) {
  // iconv takes "" for the locale's own charset, which says nothing about the users' machines.
  if (codePage.empty()) throw std::invalid_argument("the code page is empty");
  if (IconvHandle(codePage).Valid()) return codePage;
  constexpr std::string_view prefix = "windows-";
  std::string lower;
  for (const char c : codePage)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string_view number =
      std::string_view(lower).substr(std::min(prefix.size(), lower.size()));
  const bool windowsName =
      lower.rfind(prefix, 0) == 0 && !number.empty() &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (windowsName && IconvHandle("CP" + std::string(number)).Valid()) {
    return "CP" + std::string(number);
  }
  throw std::invalid_argument("unknown code page \"" + codePage + "\" (iconv does not know it)");
}

}  // namespace

TextDecoder::TextDecoder(std::string codePage)
    : TextDecoder(std::vector<std::string>{std::move(codePage)}) {}

TextDecoder::TextDecoder(const std::vector<std::string>& codePages) : names_(codePages) {
  if (codePages.empty()) throw std::invalid_argument("the list of code pages is empty");
  pages_.reserve(codePages.size());
  for (const std::string& codePage : codePages) pages_.emplace_back(codePage);
}

DecodedText TextDecoder::Decode(std::string_view bytes) const {
  bool clean = true;
  if (pages_.size() == 1) return {pages_.front().ToUtf8(bytes, clean), 0};
  std::vector<std::string> texts;
  std::vector<bool> cleanly;
  texts.reserve(pages_.size());
  for (const Page& page : pages_) {
    clean = true;
    texts.push_back(page.ToUtf8(bytes, clean));
    cleanly.push_back(clean);
  }
  std::vector<CodePageReading> readings;
  readings.reserve(pages_.size());
  for (std::size_t i = 0; i < pages_.size(); ++i)
    readings.push_back({pages_[i].codePage, texts[i], cleanly[i]});
  const std::size_t chosen = ChooseCodePage(bytes, readings, GuessCodePage(bytes));
  return {std::move(texts[chosen]), chosen};
}

std::string TextDecoder::ToUtf8In(std::size_t codePage, std::string_view bytes) const {
  bool clean = true;
  return pages_.at(codePage).ToUtf8(bytes, clean);
}

TextDecoder::Page::Page(std::string name)
    : codePage(std::move(name)), iconvName(IconvName(codePage)) {
  IconvHandle handle(iconvName);
  for (int byte = 0; byte < 256 && singleByte; ++byte) {
    iconv(handle.Get(), nullptr, nullptr, nullptr, nullptr);
    const char in[1] = {static_cast<char>(byte)};
    const char* inPtr = in;
    std::size_t inLeft = 1;
    std::string out;
    switch (Convert(handle.Get(), inPtr, inLeft, out)) {
      case Step::Done:
        byteTable[static_cast<std::size_t>(byte)] = out;
        break;
      case Step::Invalid:
        break;
      case Step::Incomplete:
        // A lead byte of a multi-byte sequence: the code page is not one byte a character.
        singleByte = false;
        break;
    }
  }
}

std::string TextDecoder::Page::ToUtf8(std::string_view bytes, bool& clean) const {
  if (!singleByte) return ToUtf8WithIconv(bytes, clean);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const std::string& utf8 = byteTable[static_cast<unsigned char>(c)];
    if (utf8.empty()) {
      out += ReplacementCharacter;
      clean = false;
    } else {
      out += utf8;
    }
  }
  return out;
}

std::string TextDecoder::Page::ToUtf8WithIconv(std::string_view bytes, bool& clean) const {
  IconvHandle handle(iconvName);
  if (!handle.Valid()) throw std::runtime_error("iconv cannot open code page " + iconvName);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    switch (Convert(handle.Get(), in, inLeft, out)) {
      case Step::Done:
        break;
      case Step::Invalid:
        out += ReplacementCharacter;
        clean = false;
        ++in;
        --inLeft;
        iconv(handle.Get(), nullptr, nullptr, nullptr, nullptr);
        break;
      case Step::Incomplete:
        // The text ends inside a multi-byte sequence.
        out += ReplacementCharacter;
        clean = false;
        inLeft = 0;
        break;
    }
  }
  return out;
}

}  // namespace stats
