/*
 * Answers a recorded byte stream as one connection would, without a socket, and returns the
 * serialized replies in request order. Arrivals cuts the input into pieces, Feed pushes them
 * through a parser, and the decision functions choose a refusal or a route whose answer Serialize
 * turns into bytes. One buffer lasts for the whole exchange, so bytes read past one request begin
 * the next. The exchange ends when the input runs out, a request fails or is cut short, a reply
 * closes the connection, or a route has not answered.
 */
#include "OfflineExchange.h"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "RequestDecisions.h"
#include "RequestLimits.h"
#include "RequestParser.h"

namespace stats {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The bytes not yet delivered, and the sizes of the pieces they come in.
class Arrivals {
 public:
  // Neither the bytes nor the sizes are copied, so both must outlive this object.
  Arrivals(std::string_view bytes, const std::vector<std::size_t>& sizes)
      : rest_(bytes), sizes_(sizes) {}
  bool Empty() const { return rest_.empty(); }
  // Moves the next piece into `buffer`.
  void DeliverTo(beast::flat_buffer& buffer) {
    // Once the sizes are used up, the rest comes in one piece. A size of 0 is raised to 1 so that
    // each call makes progress: 10 bytes with sizes 3 and 0 arrive as 3, 1 and 6. Callers check
    // Empty() first, since that minimum needs a byte to deliver.
    std::size_t size = next_ < sizes_.size() ? sizes_[next_++] : rest_.size();
    size = std::max<std::size_t>(1, std::min(size, rest_.size()));
    buffer.commit(
        boost::asio::buffer_copy(buffer.prepare(size), boost::asio::buffer(rest_.data(), size)));
    rest_.remove_prefix(size);
  }

 private:
  std::string_view rest_;
  const std::vector<std::size_t>& sizes_;
  std::size_t next_ = 0;
};

// Feeds the parser from `buffer` as Beast's read does, until the head (or, with `whole`, the
// message) is parsed or an error comes; when the parser wants more, the next piece arrives, and
// once none is left the stream ends.
void Feed(RequestParser& parser, beast::flat_buffer& buffer, Arrivals& arrivals, bool whole,
          beast::error_code& error) {
  for (;;) {
    if (whole ? parser.is_done() : parser.is_header_done()) return;
    if (buffer.size() == 0) {
      if (!arrivals.Empty()) {
        arrivals.DeliverTo(buffer);
        continue;
      }
      // An end in the middle of a message is for the parser to judge; an end before its first byte
      // is an ordinary end of stream.
      if (parser.got_some()) {
        parser.put_eof(error);
      } else {
        error = http::error::end_of_stream;
      }
      return;
    }
    // The parser may use only part of the buffer. What it leaves stays there, to be offered again
    // together with the next piece.
    const std::size_t used = parser.put(buffer.data(), error);
    buffer.consume(used);
    if (error == http::error::need_more) {
      error = {};
      if (!arrivals.Empty()) {
        arrivals.DeliverTo(buffer);
        continue;
      }
      // With no input left, a pass that used nothing cannot get further, so the stream ends here.
      // If some bytes were used, another pass tries the remainder first.
      if (used == 0) {
        parser.put_eof(error);
        return;
      }
      continue;
    }
    if (error) return;
  }
}

OfflineReply Serialize(HttpResponse response, unsigned version, bool head, bool close) {
  OfflineReply reply;
  reply.status = response.status;
  reply.head = head;
  reply.close = close;
  std::ostringstream out;
  if (response.stream) {
    // Streamed replies go out chunked; here the pieces are gathered into one chunk.
    std::string body;
    if (!head) {
      // The condition does the work: each call appends a piece to body until the producer returns
      // false. A HEAD request never runs the producer.
      while (response.stream(body)) {
      }
    }
    http::response<http::string_body> message(
        StreamedResponseHead(response, version, close).base());
    message.body() = std::move(body);
    // Only the header is written for HEAD, because writing a chunked message with an empty body
    // would still add the closing chunk.
    if (head) {
      out << message.base();
    } else {
      out << message;
    }
  } else {
    out << ResponseMessage(std::move(response), version, head, close);
  }
  reply.bytes = out.str();
  return reply;
}

}  // namespace

std::vector<OfflineReply> AnswerReceivedBytes(std::string_view received, const RouteTable& routes,
                                              const std::vector<std::size_t>& arrivalSizes) {
  std::vector<OfflineReply> replies;
  beast::flat_buffer buffer;
  Arrivals arrivals(received, arrivalSizes);
  for (;;) {
    // Bytes left over from the previous request are parsed before new ones are delivered. Running
    // out here, between requests, is the normal end.
    if (buffer.size() == 0) {
      if (arrivals.Empty()) break;
      arrivals.DeliverTo(buffer);
    }
    // A Beast parser reads a single message, so each request gets a new one.
    RequestParser parser(buffer);
    parser.header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    // Beast compares Content-Length with the body limit as soon as the head ends. Without a limit
    // at this stage, a large length reaches DecideRoute instead of failing the head.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::error_code error;
    Feed(parser, buffer, arrivals, false, error);
    if (error) {
      const auto bytes = buffer.data();
      const int status =
          HeadFailureStatus(error, parser.Refusal(), parser.RequestLineRead(),
                            std::string_view(static_cast<const char*>(bytes.data()), bytes.size()));
      // Status 0 means ending without a reply. The 11 is Beast's number for HTTP/1.1, used because
      // the request's own version may not have been read.
      if (status != 0) replies.push_back(Serialize(PlainResponse(status), 11, false, true));
      break;
    }
    HeadDecision head = DecideHead(parser);
    if (head.refuse != 0) {
      replies.push_back(Serialize(PlainResponse(head.refuse), 11, false, true));
      break;
    }
    HttpRequest& request = head.request;
    // There is no peer, so all requests count as one loopback client.
    request.clientAddress = "127.0.0.1";
    request.clientKey = "127.0.0.1";
    const unsigned version = parser.Version();
    const bool isHead = request.method == "HEAD";
    const auto length = parser.content_length();
    RouteDecision decision =
        DecideRoute(routes, request, head.hasBody,
                    length ? std::optional<std::uint64_t>(*length) : std::nullopt);
    bool close = decision.close || !parser.keep_alive();
    std::optional<HttpResponse> response;
    try {
      switch (decision.step) {
        case RouteDecision::Step::Reply:
          response = std::move(decision.reply);
          break;
        case RouteDecision::Step::ReadBody:
          parser.body_limit(kBodyLimit);
          Feed(parser, buffer, arrivals, true, error);
          // The connection must close after this 413: the unread rest of the body would otherwise
          // be parsed as the next request.
          if (error == http::error::body_limit) {
            response = PlainResponse(413);
            close = true;
            break;
          }
          if (error) return replies;  // cut short: closed without a reply
          request.body = std::move(parser.Body());
          response = AnswerBlocking(routes, decision.route, request);
          break;
        case RouteDecision::Step::Blocking:
          response = AnswerBlocking(routes, decision.route, request);
          break;
        case RouteDecision::Step::Async:
          // The guard is asked before the handler starts, and its refusal becomes the reply.
          if (auto refused = GuardRefusal(routes, decision.route, request)) {
            response = std::move(*refused);
            break;
          }
          decision.route->asyncHandler(request, [&response](HttpResponse answer) {
            // The first answer is kept and a second is ignored.
            if (!response) response = std::move(answer);
          });
          break;
      }
    } catch (...) {
      // Whatever a guard or handler throws costs this request a 500 and ends the exchange, but the
      // earlier replies are still returned.
      response = PlainResponse(500);
      close = true;
    }
    if (!response) break;  // an asynchronous reply still pending
    replies.push_back(Serialize(std::move(*response), version, isHead, close));
    if (close) break;
  }
  return replies;
}

// Gives the bytes in reply order with nothing between them; no replies give an empty string.
std::string JoinReplies(const std::vector<OfflineReply>& replies) {
  std::string all;
  for (const OfflineReply& reply : replies) all += reply.bytes;
  return all;
}

}  // namespace stats
