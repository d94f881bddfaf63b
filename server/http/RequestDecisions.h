#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

#include "HttpTypes.h"
#include "RequestParser.h"
#include "RouteTable.h"

namespace stats {

// What the front end decides about a request, from the parsed head to the reply's message, as
// plain functions: the connection (Session) and the socket-free path (AnswerReceivedBytes) both
// go through them, so that what is tested and fuzzed without sockets is what is served.

// A short plain-text reply for a status the front end decides by itself.
HttpResponse PlainResponse(int status);

// The status for a head that could not be read, from the read's error, the parser's own refusal,
// whether its request line had been read, and the bytes received of it that the parser had not
// taken yet: 0 when the connection is simply closed without a reply (the peer went away, the head
// timed out), else the status to answer before closing. Past the head's limit: 414 while the
// request line is longer than its own limit, else 431. A version other than HTTP/1.0 and
// HTTP/1.1 (an HTTP/2 preface, "HTTP/1.2") gets 505; a request line without one (HTTP/0.9) 400.
int HeadFailureStatus(boost::beast::error_code error, int refusal, bool lineRead,
                      std::string_view received);

// A head read whole: either refused (`refuse` is the status, the connection closes after it), or
// the request to route. Request targets:
// - origin-form ("/path?query") as it is;
// - absolute-form ("http://host/path?query", any case of "http" or "https"): the path and query
//   are taken from it and its authority stands for the Host field, as RFC 9112 §3.2.2 has a
//   server do; an empty authority is refused;
// - asterisk-form ("*") for OPTIONS only;
// - anything else (the authority-form of CONNECT, say) 400.
struct HeadDecision {
  int refuse = 0;
  HttpRequest request;
  bool hasBody = false;
};
HeadDecision DecideHead(RequestParser& parser);

// What to do with a request that passed its head's checks.
struct RouteDecision {
  enum class Step {
    Reply,     // send `reply` (close after it when `close`)
    ReadBody,  // read the body (within kBodyLimit), then answer as Blocking
    Async,     // run the route's asynchronous handler (after the guard, unless the route is open)
    Blocking,  // answer with AnswerBlocking on a worker
  };
  Step step = Step::Reply;
  const Route* route = nullptr;
  HttpResponse reply;
  bool close = false;
};
RouteDecision DecideRoute(const RouteTable& routes, const HttpRequest& request, bool hasBody,
                          std::optional<std::uint64_t> contentLength);

// The guard's answer for a route that is not open (or for no route): nullopt lets it through.
std::optional<HttpResponse> GuardRefusal(const RouteTable& routes, const Route* route,
                                         const HttpRequest& request);

// The guard, then 404 for no route, 405 for a method the route does not take, else the route's
// own blocking handler. What the handler throws is passed on.
HttpResponse AnswerBlocking(const RouteTable& routes, const Route* route,
                            const HttpRequest& request);

// The reply as Beast's message: Date, the route's headers, Content-Length, no body for HEAD.
// A refusal that ends the connection says "Connection: close"; a success never does (the program
// reads such a line as the end of the reply and would take its report as unconfirmed), the
// connection is simply closed after it.
boost::beast::http::response<boost::beast::http::string_body> ResponseMessage(HttpResponse response,
                                                                              unsigned version,
                                                                              bool head,
                                                                              bool close);

// The head of a streamed reply (`response.stream` set), built as ResponseMessage builds its own,
// with chunked framing in place of Content-Length; the chunks follow it.
boost::beast::http::response<boost::beast::http::empty_body> StreamedResponseHead(
    const HttpResponse& response, unsigned version, bool close);

}  // namespace stats
