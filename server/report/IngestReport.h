#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Reason.h"

namespace stats {

// One report as the program sent it, checked and decoded; nothing about the sender. The raw
// fields keep the bytes exactly as sent (after percent-decoding, in the user's ANSI code page), so
// that nothing is lost even when the decoding guessed the wrong code page.
struct IngestReport {
  std::string productRaw, reasonRaw, osRaw;
  // The same values in UTF-8; bytes that do not decode are replaced by U+FFFD here only.
  std::string product, reasonText, os;
  // The version split off the end of the decoded product code (SplitProductVersion), which
  // `product` then holds without it; "" when the code names none or splitting is off.
  std::string version;
  // nullopt: the reason text is none of the seven.
  std::optional<Reason> reason;
  // The code page the raw fields were decoded in, as the server's --code-page names it; empty
  // when they are plain ASCII, which every code page reads alike.
  std::string codePage;
  // UTF-8 text the user typed after "Other: " (may be empty); set only when reason == Other.
  std::optional<std::string> typedText;
  // Unix time in milliseconds (UTC) when the request arrived; set by the front end.
  std::int64_t receivedAtMs = 0;
};

}  // namespace stats
