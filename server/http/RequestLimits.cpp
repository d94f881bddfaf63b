/*
 * Chooses between 414 and 431 for a request head; the request line is judged first, so 414 wins
 * when both parts are too long.
 */
#include "RequestLimits.h"

namespace stats {

int OversizeStatus(std::string_view headBytes) {
  const std::size_t lineEnd = headBytes.find("\r\n");
  const std::size_t lineLength = lineEnd == std::string_view::npos ? headBytes.size() : lineEnd;
  return lineLength > kRequestLineLimit ? 414 : 431;
}

int HeadSizeStatus(std::size_t requestLineLength, std::size_t headLength) {
  if (requestLineLength > kRequestLineLimit) return 414;
  // `headLength` must include the request line, or this unsigned subtraction wraps.
  if (headLength - requestLineLength > kHeaderFieldsLimit) return 431;
  return 0;
}

}  // namespace stats
