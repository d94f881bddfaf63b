#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace stats {

// Beast's request parser with the front end's own rules for the head, and its fields kept as the
// front end needs them (Beast's field container throws on a name or value longer than 65,535
// bytes, before any limit of the parser is looked at, so this parser keeps its own).
//
// A head is refused (Refusal() gives the status, and the parse ends with an error) when:
// - a field name, a field value or all fields together are longer than kHeaderFieldsLimit (431);
// - a field value is folded over more than one line (obs-fold), Content-Length is a list or
//   comes twice, Transfer-Encoding is anything but the one coding "chunked" or comes twice, both
//   come together, or Host comes twice (400): each of these lets two parsers in a row (a front
//   and this server) disagree on where the request ends.
// Beast itself refuses lengths that conflict and most malformed bytes; the caller answers those
// 400 as well.
class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // `input` is the buffer the parser is fed from, in place (flat, so Beast hands its bytes over
  // as one piece): a value that Beast put together from folded lines is not among its bytes,
  // which is how the fold is seen.
  explicit RequestParser(const boost::beast::flat_buffer& input) : input_(input) {}

  int Refusal() const { return refusal_; }
  bool RequestLineRead() const { return lineRead_; }
  const std::string& Method() const { return method_; }
  const std::string& Target() const { return target_; }
  unsigned Version() const { return version_; }  // 10 for HTTP/1.0, 11 for HTTP/1.1, ...
  const Fields& HeaderFields() const { return fields_; }
  Fields TakeHeaderFields() { return std::move(fields_); }
  // The bytes of the request line and the fields as they were sent (for the size limits).
  std::size_t RequestLineLength() const { return method_.size() + 1 + target_.size() + 10; }
  std::size_t FieldBytes() const { return fieldBytes_; }
  std::string& Body() { return body_; }

 private:
  void on_request_impl(boost::beast::http::verb method, boost::beast::string_view methodText,
                       boost::beast::string_view target, int version,
                       boost::beast::error_code& error) override;
  void on_response_impl(int status, boost::beast::string_view reason, int version,
                        boost::beast::error_code& error) override;
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                     boost::beast::string_view value, boost::beast::error_code& error) override;
  void on_header_impl(boost::beast::error_code& error) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                         boost::beast::error_code& error) override;
  std::size_t on_body_impl(boost::beast::string_view body,
                           boost::beast::error_code& error) override;
  void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions,
                            boost::beast::error_code& error) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view body,
                                 boost::beast::error_code& error) override;
  void on_finish_impl(boost::beast::error_code& error) override;

  void Refuse(int status, boost::beast::error_code& error);
  bool Folded(boost::beast::string_view name, boost::beast::string_view value) const;

  const boost::beast::flat_buffer& input_;
  int refusal_ = 0;
  bool lineRead_ = false;
  std::string method_;
  std::string target_;
  unsigned version_ = 11;
  Fields fields_;
  std::size_t fieldBytes_ = 0;
  int lengths_ = 0;    // Content-Length fields seen
  int encodings_ = 0;  // Transfer-Encoding fields seen
  int hosts_ = 0;      // Host fields seen
  std::string body_;
};

}  // namespace stats
