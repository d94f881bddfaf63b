#pragma once

#include <cstddef>
#include <string_view>

namespace stats {

// Size limits of a request's head. The longest report the program can send: a product code from
// its command line (about 260 bytes), the reason "Other: " with what the user typed (an edit box
// without a set limit takes 32,767 characters, up to 65,534 bytes in a double-byte code page) and
// the OS name (under 50 bytes), every byte escaped as three, comes to about 198,000 bytes of
// request line. The limits leave room above that; a browser's header fields (cookies included)
// stay well under the field limit.
constexpr std::size_t kRequestLineLimit = 256 * 1024;
constexpr std::size_t kHeaderFieldsLimit = 16 * 1024;
constexpr std::size_t kHeaderLimit = kRequestLineLimit + kHeaderFieldsLimit;

// The longest body a route other than the ingest one accepts (a login form, say).
constexpr std::size_t kBodyLimit = 64 * 1024;

// The status for a request head that went past a limit, from the bytes received of it: 414 when
// the request line (up to its CR LF, or all of it when none came) is longer than its limit, 431
// when the header fields are.
int OversizeStatus(std::string_view headBytes);

// The status for a head that was read whole: 414 when the request line is longer than its limit,
// 431 when the fields are, 0 when both are within.
int HeadSizeStatus(std::size_t requestLineLength, std::size_t headLength);

}  // namespace stats
