#include "Session.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "ClientKey.h"
#include "HttpDate.h"
#include "RequestLimits.h"

namespace stats {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return beast::iequals(a, b); }

bool MethodAllowed(const Route& route, const std::string& method) {
  for (const std::string& allowed : route.options.methods) {
    if (allowed == method) return true;
  }
  return false;
}

std::string AllowHeader(const Route& route) {
  std::string allow;
  for (const std::string& method : route.options.methods) {
    if (!allow.empty()) allow += ", ";
    allow += method;
  }
  return allow;
}

const char* ReasonPhrase(int status) {
  const auto text = http::obsolete_reason(static_cast<http::status>(status));
  return text.empty() ? "Error" : text.data();
}

// A short plain-text reply for a status the front end decides by itself.
HttpResponse PlainResponse(int status) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  response.body = std::string(ReasonPhrase(status)) + "\r\n";
  return response;
}

HttpResponse MethodNotAllowed(const Route& route) {
  HttpResponse response = PlainResponse(405);
  response.headers.emplace_back("Allow", AllowHeader(route));
  return response;
}

}  // namespace

Session::Session(tcp::socket socket, SessionHost& host, std::shared_ptr<const RouteTable> routes,
                 ConnectionId id, ConnectionPeer peer, bool loopbackListener)
    : stream_(std::move(socket)),
      host_(host),
      routes_(std::move(routes)),
      id_(id),
      clientAddress_(std::move(peer.address)),
      loopbackListener_(loopbackListener),
      headAllowance_(host.HeadBytes(), std::move(peer.key), !peer.trustedProxy),
      headDeadline_(std::chrono::steady_clock::now() + host.Options().headerTimeout) {}

Session::~Session() { host_.Detach(id_); }

void Session::Begin() {
  host_.Attach(id_, weak_from_this());
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadRequest(); });
}

void Session::Evict() {
  net::post(stream_.get_executor(), [self = shared_from_this()] {
    if (!self->closed_) self->stream_.cancel();
  });
}

void Session::Shutdown() {
  net::post(stream_.get_executor(), [self = shared_from_this()] {
    self->shuttingDown_ = true;
    // A read in progress ends with operation_aborted and closes the connection; a request being
    // answered keeps its socket until the reply is written.
    if (!self->busy_ && !self->closed_) self->stream_.cancel();
  });
}

void Session::ReadRequest() {
  if (shuttingDown_ || host_.Stopping()) return Close();
  // The last request's fields (its target may be 200 KB) are not kept while the connection waits.
  parser_.reset();
  if (buffer_.size() == 0) {
    // Waiting for a request with nothing of it received: the connection is idle, and may be
    // closed to make room when the server is full. For the first request the head timeout runs
    // from the opening; for a later one the idle timeout applies until its first byte arrives,
    // then the head timeout.
    ReleaseHeadBuffer();
    host_.EnterIdle(id_);
    if (first_) {
      stream_.expires_at(headDeadline_);
    } else {
      stream_.expires_after(host_.Options().idleTimeout);
    }
    stream_.async_read_some(buffer_.prepare(kFreeHeadBytes),
                            [self = shared_from_this()](beast::error_code error, std::size_t n) {
                              self->buffer_.commit(n);
                              if (!self->host_.LeaveIdle(self->id_) || error) return self->Close();
                              if (!self->first_) {
                                self->headDeadline_ = std::chrono::steady_clock::now() +
                                                      self->host_.Options().headerTimeout;
                              }
                              self->ReadHead();
                            });
    return;
  }
  headDeadline_ = std::chrono::steady_clock::now() + host_.Options().headerTimeout;
  ReadHead();
}

void Session::ReadHead() {
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
  // The body's limit depends on the route, which is known only once the head is read.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  FitHeadBuffer();
  ReadHeadBytes();
}

// Reads until the head is whole, the way Beast's async_read_header does, but with the buffer's
// capacity held within the connection's allowance of the head budget: no head is parsed before
// its empty line arrives, so until then every byte of it stays in the buffer.
void Session::ReadHeadBytes() {
  if (buffer_.size() > 0) {
    beast::error_code error;
    std::size_t used = 0;
    try {
      used = parser_->put(buffer_.data(), error);
    } catch (const std::length_error&) {
      // Beast's field container throws for a field name or value past 65,535 bytes, before the
      // parser's own limit is looked at: a head past the limit, answered from the bytes buffered.
      error = http::error::header_limit;
    }
    buffer_.consume(used);
    if (error != http::error::need_more) {
      // Whole (or refused by the parser, which OnHead answers from the bytes still buffered).
      if (!error) ReleaseHeadBuffer();
      return OnHead(error);
    }
  }
  std::size_t limit = headAllowance_.Limit();
  // A full buffer grows (doubling, up to the head limit); capacity left from before is counted.
  std::size_t wanted = buffer_.size() >= limit ? NextHeadLimit(limit, kHeaderLimit) : limit;
  wanted = std::max(wanted, buffer_.capacity());
  if (wanted > limit || buffer_.size() >= limit) {
    if (wanted <= buffer_.size() || !headAllowance_.GrowTo(wanted)) return RefuseHead();
    limit = headAllowance_.Limit();
  }
  buffer_.max_size(limit);
  stream_.expires_at(headDeadline_);
  stream_.async_read_some(buffer_.prepare(limit - buffer_.size()),
                          [self = shared_from_this()](beast::error_code error, std::size_t n) {
                            self->buffer_.commit(n);
                            if (error == net::error::eof) {
                              error = self->parser_->got_some() ? http::error::partial_message
                                                                : http::error::end_of_stream;
                            }
                            if (error) return self->OnHead(error);
                            self->ReadHeadBytes();
                          });
}

// Gives the head's bytes back to the budget and frees what the buffer holds beyond its contents,
// so that a long head's memory is returned as soon as it is read. What pipelined requests left in
// the buffer is counted again when the next head is read.
void Session::ReleaseHeadBuffer() {
  headAllowance_.Reset();
  buffer_.max_size(std::numeric_limits<std::size_t>::max());
  FitHeadBuffer();
}

// Frees the buffer's capacity once it is more than twice its contents (and than the free bytes),
// not every time something is consumed: a burst of many small pipelined requests would otherwise
// copy what is left of it once a request.
void Session::FitHeadBuffer() {
  if (buffer_.capacity() > std::max(kFreeHeadBytes, 2 * buffer_.size())) buffer_.shrink_to_fit();
}

// The budget of unfinished heads (in all, or this client's share) has no room for this head.
// Answered 503, which the program takes as "try again later" (it mails the report instead), and
// closed, since the rest of the head is not read.
void Session::RefuseHead() {
  headAllowance_.Reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
  buffer_.max_size(std::numeric_limits<std::size_t>::max());
  busy_ = true;
  closeAfter_ = true;
  HttpResponse response;
  response.status = 503;
  response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  response.headers.emplace_back("Retry-After", "10");
  response.body = "Too many unfinished requests; try again later\r\n";
  Write(std::move(response));
}

void Session::OnHead(beast::error_code error) {
  if (error == http::error::header_limit) {
    const auto bytes = buffer_.data();
    return Fail(
        OversizeStatus(std::string_view(static_cast<const char*>(bytes.data()), bytes.size())));
  }
  if (error == http::error::end_of_stream || error == http::error::partial_message) {
    return Close();
  }
  if (error) {
    if (error.category() == http::make_error_code(http::error::bad_method).category()) {
      return Fail(400);
    }
    return Close();
  }

  const auto& head = parser_->get();
  version_ = head.version();
  keepAlive_ = parser_->keep_alive();

  HttpRequest request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  head_ = request.method == "HEAD";

  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t fieldBytes = 0;
  for (const auto& field : head) {
    fields.emplace_back(std::string(field.name_string()), std::string(field.value()));
    fieldBytes += field.name_string().size() + field.value().size() + 4;
  }
  const std::size_t lineLength = request.method.size() + 1 + request.target.size() + 10;
  if (const int status = HeadSizeStatus(lineLength, lineLength + fieldBytes); status != 0) {
    return Fail(status);
  }

  const std::size_t question = request.target.find('?');
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) request.query = request.target.substr(question + 1);
  for (const auto& field : fields) {
    if (EqualsIgnoringCase(field.first, "X-Forwarded-Proto")) {
      request.secure = EqualsIgnoringCase(field.second, "https");
    }
  }
  request.header = [fields =
                        std::move(fields)](std::string_view name) -> std::optional<std::string> {
    for (const auto& field : fields) {
      if (EqualsIgnoringCase(field.first, name)) return field.second;
    }
    return std::nullopt;
  };
  request.clientAddress = clientAddress_;
  request.clientKey =
      ClientKey(clientAddress_, ForwardingHeadersOf(head), host_.Options().trustedProxies);
  request.loopbackListener = loopbackListener_;

  const auto length = parser_->content_length();
  const bool hasBody = parser_->chunked() || (length && *length > 0);
  Route(std::move(request), hasBody);
}

void Session::Route(HttpRequest request, bool hasBody) {
  busy_ = true;
  const stats::Route* route = routes_->Find(request.path);
  if (route != nullptr && route->asyncHandler) {
    if (hasBody) closeAfter_ = true;
    if (!MethodAllowed(*route, request.method)) return Write(MethodNotAllowed(*route));
    // The ingest route takes no body; it is not read, so the connection cannot go on after it.
    if (hasBody) return Write(PlainResponse(400));
    try {
      route->asyncHandler(request, MakeReply());
    } catch (const std::exception& failure) {
      host_.Log(std::string("route ") + route->path + " failed: " + failure.what());
      Write(PlainResponse(500));
    }
    return;
  }
  if (!hasBody) return Dispatch(std::move(request), route);
  if (const auto length = parser_->content_length(); length && *length > kBodyLimit) {
    return Fail(413);
  }
  parser_->body_limit(kBodyLimit);
  stream_.expires_after(host_.Options().headerTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this(), request = std::move(request), route](
                       beast::error_code error, std::size_t) mutable {
                     if (error == http::error::body_limit) return self->Fail(413);
                     if (error) return self->Close();
                     request.body = std::move(self->parser_->get().body());
                     self->Dispatch(std::move(request), route);
                   });
}

void Session::Dispatch(HttpRequest request, const stats::Route* route) {
  host_.RunOnWorker([self = shared_from_this(), request = std::move(request), route] {
    HttpResponse response;
    try {
      const RouteGuard& guard = self->routes_->Guard();
      std::optional<HttpResponse> refused;
      if (guard && (route == nullptr || !route->options.open)) refused = guard(request);
      if (refused) {
        response = std::move(*refused);
      } else if (route == nullptr) {
        response = PlainResponse(404);
      } else if (!MethodAllowed(*route, request.method)) {
        response = MethodNotAllowed(*route);
      } else {
        response = route->handler(request);
      }
    } catch (const std::exception& failure) {
      self->host_.Log("request for " + request.path + " failed: " + failure.what());
      response = PlainResponse(500);
    }
    net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
      self->Write(std::move(response));
    });
  });
}

ReplyFunction Session::MakeReply() {
  // The reply may come after the server is gone (a writer finishing late), so it holds the
  // session weakly; the session keeps itself alive meanwhile through awaiting_.
  awaiting_ = shared_from_this();
  return [weak = weak_from_this()](HttpResponse response) {
    auto self = weak.lock();
    if (!self) return;
    net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
      self->awaiting_.reset();
      self->Write(std::move(response));
    });
  };
}

void Session::Abandon() { awaiting_.reset(); }

void Session::Fail(int status) {
  busy_ = true;
  closeAfter_ = true;
  Write(PlainResponse(status));
}

void Session::Write(HttpResponse response) {
  if (closed_) return;
  if (response.stream) return WriteStream(std::move(response));
  host_.Counters().Count(response.status);
  const bool close = closeAfter_ || shuttingDown_ || !keepAlive_ || host_.Stopping();
  auto message = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(response.status), version_);
  message->set(http::field::date, CurrentHttpDate());
  for (auto& header : response.headers) message->set(header.first, header.second);
  const std::size_t length = response.body.size();
  if (!head_) message->body() = std::move(response.body);
  message->content_length(length);
  // A success is never marked "Connection: close": the program reads such a line as the end of
  // the reply and would take its report as unconfirmed. When the connection must end after a
  // success it is simply closed once the reply is out.
  if (close && response.status >= 300) message->keep_alive(false);
  stream_.expires_after(host_.Options().idleTimeout);
  http::async_write(stream_, *message,
                    [self = shared_from_this(), message, close](
                        beast::error_code error, std::size_t) { self->AfterWrite(error, close); });
}

void Session::WriteStream(HttpResponse response) {
  host_.Counters().Count(response.status);
  const bool close = closeAfter_ || shuttingDown_ || !keepAlive_ || host_.Stopping();
  auto message = std::make_shared<http::response<http::empty_body>>(
      static_cast<http::status>(response.status), version_);
  message->set(http::field::date, CurrentHttpDate());
  for (auto& header : response.headers) message->set(header.first, header.second);
  message->chunked(true);
  if (close && response.status >= 300) message->keep_alive(false);
  auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*message);
  auto producer = std::make_shared<std::function<bool(std::string&)>>(std::move(response.stream));
  stream_.expires_after(host_.Options().idleTimeout);
  http::async_write_header(stream_, *serializer,
                           [self = shared_from_this(), message, serializer, producer, close](
                               beast::error_code error, std::size_t) {
                             if (error || self->head_) return self->AfterWrite(error, close);
                             self->NextChunk(producer, close);
                           });
}

void Session::NextChunk(std::shared_ptr<std::function<bool(std::string&)>> producer, bool close) {
  host_.RunOnWorker([self = shared_from_this(), producer, close] {
    auto piece = std::make_shared<std::string>();
    bool more = false;
    bool failed = false;
    try {
      more = (*producer)(*piece);
    } catch (const std::exception& failure) {
      self->host_.Log(std::string("streamed reply failed: ") + failure.what());
      failed = true;
    }
    net::post(self->stream_.get_executor(), [self, producer, piece, more, failed, close] {
      // A producer that fails leaves the chunked body without its last chunk, so the client
      // sees the reply as cut short rather than as complete.
      if (failed) return self->Close();
      auto next = [self, producer, piece, more, close](beast::error_code error, std::size_t) {
        if (error) return self->Close();
        if (more) return self->NextChunk(producer, close);
        self->stream_.expires_after(self->host_.Options().idleTimeout);
        net::async_write(self->stream_, http::make_chunk_last(),
                         [self, close](beast::error_code lastError, std::size_t) {
                           self->AfterWrite(lastError, close);
                         });
      };
      self->stream_.expires_after(self->host_.Options().idleTimeout);
      if (piece->empty()) return next({}, 0);
      net::async_write(self->stream_, http::make_chunk(net::buffer(*piece)), std::move(next));
    });
  });
}

void Session::AfterWrite(beast::error_code error, bool close) {
  if (error || close) return Close();
  first_ = false;
  busy_ = false;
  ReadRequest();
}

void Session::Close() {
  if (closed_) return;
  closed_ = true;
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.socket().close(ignored);
}

}  // namespace stats
