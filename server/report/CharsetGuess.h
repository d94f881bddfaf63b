#pragma once

#include <string>
#include <string_view>

namespace stats {

// What the charset detector (libuchardet) makes of `bytes`, as the Windows ANSI code page of the
// same script ("windows-1251", "CP932", ...): the detector names the ISO and Unix charsets too
// (ISO-8859-5, KOI8-R, SHIFT_JIS, EUC-KR, ...), and the users' machines write the Windows one of
// each script. Empty when the detector has no answer or names a charset without a Windows page.
std::string GuessCodePage(std::string_view bytes);

}  // namespace stats
