#include "Session.h"

#include <algorithm>
#include <atomic>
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
#include "RequestDecisions.h"
#include "RequestLimits.h"

namespace stats {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

Session::Session(tcp::socket socket, SessionHost& host, std::shared_ptr<const RouteTable> routes,
                 ConnectionId id, ConnectionPeer peer)
    : stream_(std::move(socket)),
      host_(host),
      routes_(std::move(routes)),
      id_(id),
      clientAddress_(std::move(peer.address)),
      clientKey_(peer.key),
      trustedPeer_(peer.trustedProxy),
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
  parser_.emplace(buffer_);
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
    // RequestParser keeps the fields itself, so no field can throw here (Beast's own field
    // container would, past 65,535 bytes).
    const std::size_t used = parser_->put(buffer_.data(), error);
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
  HttpResponse response = HttpResponse::Text(503, "text/plain; charset=utf-8",
                                             "Too many unfinished requests; try again later\r\n");
  response.RetryAfter(10);
  Write(std::move(response));
}

void Session::OnHead(beast::error_code error) {
  head_ = false;
  if (error) {
    const auto bytes = buffer_.data();
    const int status =
        HeadFailureStatus(error, parser_->Refusal(), parser_->RequestLineRead(),
                          std::string_view(static_cast<const char*>(bytes.data()), bytes.size()));
    return status != 0 ? Fail(status) : Close();
  }
  // Only a trusted front's forwarding headers name another client (read before DecideHead takes
  // the fields over into the request); anyone else is the key its connection was admitted under.
  std::string clientKey =
      trustedPeer_ ? ClientKey(clientAddress_, ForwardingHeadersOf(parser_->HeaderFields()),
                               host_.Options().trustedProxies)
                   : clientKey_;
  HeadDecision decision = DecideHead(*parser_);
  if (decision.refuse != 0) return Fail(decision.refuse);
  version_ = parser_->Version();
  keepAlive_ = parser_->keep_alive();
  HttpRequest& request = decision.request;
  head_ = request.method == "HEAD";
  request.clientAddress = clientAddress_;
  request.clientKey = std::move(clientKey);
  Route(std::move(request), decision.hasBody);
}

void Session::Route(HttpRequest request, bool hasBody) {
  busy_ = true;
  const auto length = parser_->content_length();
  RouteDecision decision = DecideRoute(
      *routes_, request, hasBody, length ? std::optional<std::uint64_t>(*length) : std::nullopt);
  if (decision.close) closeAfter_ = true;
  const stats::Route* route = decision.route;
  switch (decision.step) {
    case RouteDecision::Step::Reply:
      return Write(std::move(decision.reply));
    case RouteDecision::Step::Blocking:
      return Dispatch(std::move(request), route);
    case RouteDecision::Step::Async:
      if (route->options.open || !routes_->Guard()) return CallAsync(request, route);
      return GuardThenCallAsync(std::move(request), route);
    case RouteDecision::Step::ReadBody:
      break;
  }
  parser_->body_limit(kBodyLimit);
  stream_.expires_after(host_.Options().headerTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this(), request = std::move(request), route](
                       beast::error_code error, std::size_t) mutable {
                     if (error == http::error::body_limit) return self->Fail(413);
                     if (error) return self->Close();
                     request.body = std::move(self->parser_->Body());
                     self->Dispatch(std::move(request), route);
                   });
}

void Session::CallAsync(const HttpRequest& request, const stats::Route* route) {
  auto replied = std::make_shared<std::atomic<bool>>(false);
  try {
    route->asyncHandler(request, MakeReply(replied));
  } catch (...) {
    host_.CaughtException("route " + route->path, std::current_exception());
    closeAfter_ = true;
    // A handler that replied before it threw has its reply on the way; else this is the reply.
    if (!replied->exchange(true)) {
      awaiting_.reset();
      Write(PlainResponse(500));
    }
  }
}

void Session::GuardThenCallAsync(HttpRequest request, const stats::Route* route) {
  host_.RunOnWorker([self = shared_from_this(), request = std::move(request), route]() mutable {
    std::optional<HttpResponse> refused;
    bool failed = false;
    try {
      refused = GuardRefusal(*self->routes_, route, request);
    } catch (...) {
      self->host_.CaughtException("the guard", std::current_exception());
      failed = true;
    }
    net::post(self->stream_.get_executor(), [self, request = std::move(request), route,
                                             refused = std::move(refused), failed]() mutable {
      if (failed) {
        self->closeAfter_ = true;
        return self->Write(PlainResponse(500));
      }
      if (refused) return self->Write(std::move(*refused));
      self->CallAsync(request, route);
    });
  });
}

void Session::Dispatch(HttpRequest request, const stats::Route* route) {
  host_.RunOnWorker([self = shared_from_this(), request = std::move(request), route] {
    HttpResponse response;
    bool failed = false;
    try {
      response = AnswerBlocking(*self->routes_, route, request);
    } catch (...) {
      // Named by the route as registered, never by the path as sent: a prefix route's paths are
      // the client's to choose, and each would count as a kind of its own in the log.
      self->host_.CaughtException(route != nullptr ? "route " + route->path : "the guard",
                                  std::current_exception());
      response = PlainResponse(500);
      failed = true;
    }
    net::post(self->stream_.get_executor(),
              [self, response = std::move(response), failed]() mutable {
                if (failed) self->closeAfter_ = true;
                self->Write(std::move(response));
              });
  });
}

ReplyFunction Session::MakeReply(std::shared_ptr<std::atomic<bool>> replied) {
  // The reply may come after the server is gone (a writer finishing late), so it holds the
  // session weakly; the session keeps itself alive meanwhile through awaiting_.
  awaiting_ = shared_from_this();
  return [weak = weak_from_this(), replied = std::move(replied)](HttpResponse response) {
    // A route that replies twice gets its first reply sent; the second would write a response
    // nobody asked for into the connection.
    if (replied->exchange(true)) return;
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
  host_.Counters().Count(response.status);
  const bool close = closeAfter_ || shuttingDown_ || !keepAlive_ || host_.Stopping();
  if (response.stream) return WriteStream(std::move(response), close);
  auto message = std::make_shared<http::response<http::string_body>>(
      ResponseMessage(std::move(response), version_, head_, close));
  stream_.expires_after(host_.Options().idleTimeout);
  http::async_write(stream_, *message,
                    [self = shared_from_this(), message, close](
                        beast::error_code error, std::size_t) { self->AfterWrite(error, close); });
}

void Session::WriteStream(HttpResponse response, bool close) {
  auto message = std::make_shared<http::response<http::empty_body>>(
      StreamedResponseHead(response, version_, close));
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
    } catch (...) {
      self->host_.CaughtException("a streamed reply", std::current_exception());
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
