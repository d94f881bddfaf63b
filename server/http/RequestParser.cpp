#include "RequestParser.h"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <functional>

#include "RequestLimits.h"

namespace stats {

namespace beast = boost::beast;
namespace http = beast::http;

void RequestParser::Refuse(int status, beast::error_code& error) {
  refusal_ = status;
  // Any error ends the parse; the caller looks at Refusal() for the status.
  error = status == 431 ? http::error::header_limit : http::error::bad_field;
}

bool RequestParser::Folded(beast::string_view name, beast::string_view value) const {
  const auto bytes = input_.data();
  const char* first = static_cast<const char*>(bytes.data());
  const char* last = first + bytes.size();
  const std::less_equal<const char*> notAfter;
  // Beast joins folded lines into a buffer of its own; a value read in place lies in the input.
  if (!notAfter(first, value.data()) || !notAfter(value.data() + value.size(), last)) return true;
  // A fold right after the colon leaves the value in place, with the line break before it.
  const char* nameEnd = name.data() + name.size();
  if (!notAfter(first, nameEnd) || !notAfter(nameEnd, value.data())) return true;
  return std::find_if(nameEnd, value.data(), [](char c) { return c == '\r' || c == '\n'; }) !=
         value.data();
}

void RequestParser::on_request_impl(http::verb, beast::string_view methodText,
                                    beast::string_view target, int version, beast::error_code&) {
  method_.assign(methodText.data(), methodText.size());
  target_.assign(target.data(), target.size());
  version_ = static_cast<unsigned>(version);
  lineRead_ = true;
}

void RequestParser::on_response_impl(int, beast::string_view, int, beast::error_code& error) {
  // A request parser is never given a status line; Beast does not call this for one.
  error = http::error::bad_method;
}

void RequestParser::on_field_impl(http::field name, beast::string_view nameText,
                                  beast::string_view value, beast::error_code& error) {
  // Counted as the bytes of "Name: value" CR LF, which is what kHeaderFieldsLimit bounds.
  fieldBytes_ += nameText.size() + value.size() + 4;
  if (nameText.size() > kHeaderFieldsLimit || value.size() > kHeaderFieldsLimit ||
      fieldBytes_ > kHeaderFieldsLimit) {
    return Refuse(431, error);
  }
  if (Folded(nameText, value)) return Refuse(400, error);
  if (name == http::field::content_length) {
    // Beast takes "1, 1" and a repeated equal length as one length; a front before this server
    // may not, so neither is taken.
    if (++lengths_ > 1 || value.find(',') != beast::string_view::npos) return Refuse(400, error);
  } else if (name == http::field::transfer_encoding) {
    // Beast reads no body when the last coding is not chunked, and would parse what follows as the
    // next request. Chunked alone is the only coding this server decodes.
    if (++encodings_ > 1 || !beast::iequals(value, "chunked")) return Refuse(400, error);
  } else if (name == http::field::host) {
    if (++hosts_ > 1) return Refuse(400, error);
  }
  fields_.emplace_back(std::string(nameText.data(), nameText.size()),
                       std::string(value.data(), value.size()));
}

void RequestParser::on_header_impl(beast::error_code& error) {
  if (lengths_ > 0 && encodings_ > 0) Refuse(400, error);
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length,
                                      beast::error_code&) {
  if (length) body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, kBodyLimit)));
}

std::size_t RequestParser::on_body_impl(beast::string_view body, beast::error_code&) {
  body_.append(body.data(), body.size());
  return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) {}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, beast::string_view body,
                                              beast::error_code&) {
  body_.append(body.data(), body.size());
  return body.size();
}

void RequestParser::on_finish_impl(beast::error_code&) {}

}  // namespace stats
