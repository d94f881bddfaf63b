#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

// A text decoded, and which of the decoder's code pages it was decoded in (an index into
// CodePages()).
struct DecodedText {
  std::string utf8;
  std::size_t codePage = 0;
};

// Decodes text from the Windows ANSI code pages of the users' machines to UTF-8 through iconv.
// With one code page, every text is decoded in it; with several, each text in the one that reads
// best (ChooseCodePage, helped by the charset detector). A byte or sequence that does not decode
// becomes U+FFFD, so the result is always valid UTF-8. Thread-safe: ToUtf8 and Decode may be
// called from any number of threads at once.
class TextDecoder {
 public:
  static constexpr const char* DefaultCodePage = "windows-1252";

  // Each code page is a name iconv knows ("windows-1251", "CP932", ...); "windows-932" and the
  // like are taken too. Throws std::invalid_argument for anything else, and for an empty list.
  explicit TextDecoder(std::string codePage = DefaultCodePage);
  explicit TextDecoder(const std::vector<std::string>& codePages);

  std::string ToUtf8(std::string_view bytes) const { return Decode(bytes).utf8; }
  DecodedText Decode(std::string_view bytes) const;
  // The code page (an index into CodePages()) that `bytes` read best in, and `bytes` decoded in
  // a given one: a report's fields are decoded in the one code page chosen for them together.
  std::size_t Choose(std::string_view bytes) const {
    return pages_.size() == 1 ? 0 : Decode(bytes).codePage;
  }
  std::string ToUtf8In(std::size_t codePage, std::string_view bytes) const;
  // The first of the list: the one every text is decoded in when the list has one entry.
  const std::string& CodePage() const { return pages_.front().codePage; }
  const std::vector<std::string>& CodePages() const { return names_; }

 private:
  struct Page {
    explicit Page(std::string name);
    // Decodes `bytes`; `clean` says whether every byte decoded.
    std::string ToUtf8(std::string_view bytes, bool& clean) const;
    std::string ToUtf8WithIconv(std::string_view bytes, bool& clean) const;

    std::string codePage;
    std::string iconvName;
    // Every Windows ANSI code page but the East Asian ones maps each byte on its own, so those
    // are decoded through a table built once from iconv; an empty entry is a byte that does not
    // decode.
    bool singleByte = true;
    std::array<std::string, 256> byteTable;
  };

  std::vector<Page> pages_;
  std::vector<std::string> names_;
};

}  // namespace stats
