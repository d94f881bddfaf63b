#pragma once

#include <array>
#include <string>
#include <string_view>

namespace stats {

// Decodes text from one code page (the Windows ANSI code page of the users' machines) to UTF-8
// through iconv. A byte or sequence that does not decode becomes U+FFFD, so the result is always
// valid UTF-8. Thread-safe: ToUtf8 may be called from any number of threads at once.
class TextDecoder {
 public:
  static constexpr const char* DefaultCodePage = "windows-1252";

  // `codePage` is a name iconv knows ("windows-1251", "CP932", ...); "windows-932" and the like
  // are taken too. Throws std::invalid_argument for anything else.
  explicit TextDecoder(std::string codePage = DefaultCodePage);

  std::string ToUtf8(std::string_view bytes) const;
  const std::string& CodePage() const { return codePage_; }

 private:
  std::string ToUtf8WithIconv(std::string_view bytes) const;

  std::string codePage_;
  std::string iconvName_;
  // Every Windows ANSI code page but the East Asian ones maps each byte on its own, so those are
  // decoded through a table built once from iconv; an empty entry is a byte that does not decode.
  bool singleByte_ = true;
  std::array<std::string, 256> byteTable_;
};

}  // namespace stats
