/*
 * Takes a request from its parsed head to a reply message, without any socket work of its own.
 * DecideHead turns the parser's results into a request or a refusal status, DecideRoute picks the
 * next step from path, method and body, and AnswerBlocking gives the reply of a blocking route. An
 * asynchronous route does not pass through AnswerBlocking, so whoever runs it has to ask
 * GuardRefusal first. Nothing is kept between calls, but DecideHead moves the header fields out of
 * the parser, so it can be called only once per head.
 */
#include "RequestDecisions.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <string>
#include <utility>

#include "HttpDate.h"
#include "RequestLimits.h"

namespace stats {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

const char* ReasonPhrase(int status) {
  // Beast's phrases are string literals, so the pointer stays valid and ends in a null after the
  // view is gone.
  const auto text = http::obsolete_reason(static_cast<http::status>(status));
  return text.empty() ? "Error" : text.data();
}

bool MethodAllowed(const Route& route, const std::string& method) {
  // The comparison is exact: "get" does not match "GET", and a route that lists GET does not take
  // HEAD unless it lists that too.
  for (const std::string& allowed : route.options.methods) {
    if (allowed == method) return true;
  }
  return false;
}

std::string MethodList(const std::vector<std::string>& methods) {
  std::string list;
  for (const std::string& method : methods) {
    if (!list.empty()) list += ", ";
    list += method;
  }
  return list;
}

HttpResponse MethodNotAllowed(const Route& route) {
  HttpResponse response = PlainResponse(405);
  response.SetHeader("Allow", MethodList(route.options.methods));
  return response;
}

// The scheme prefix of an absolute-form target ("http://", "https://", any case), or 0.
std::size_t SchemeLength(std::string_view target) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    // The size is compared first so that a target shorter than the scheme cannot match. The
    // result, 7 or 8, is also the offset at which the authority starts.
    if (target.size() >= scheme.size() && beast::iequals(target.substr(0, scheme.size()), scheme)) {
      return scheme.size();
    }
  }
  return 0;
}

// The request line (the first of `received`) ends in "HTTP/d.d": a version, just not 1.0 or 1.1.
bool NamesAnotherVersion(std::string_view received) {
  const std::string_view line = received.substr(0, received.find("\r\n"));
  const std::size_t blank = line.rfind(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view version = line.substr(blank + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The size check comes first and keeps the fixed indexes in range. "GET / HTTP/1.2" passes; for
  // "GET /" the last word is "/", so it fails and the caller answers 400.
  return version.size() == 8 && version.substr(0, 5) == "HTTP/" && digit(version[5]) &&
         version[6] == '.' && digit(version[7]);
}

}  // namespace

HttpResponse PlainResponse(int status) {
  return HttpResponse::Text(status, "text/plain; charset=utf-8",
                            std::string(ReasonPhrase(status)) + "\r\n");
}

int HeadFailureStatus(beast::error_code error, int refusal, bool lineRead,
                      std::string_view received) {
  // The parser reports its own refusals through a general Beast error, so its status has to win
  // over whatever that error would map to below.
  if (refusal != 0) return refusal;
  // Once the request line has been taken, `received` no longer starts with it and cannot be
  // measured as one; only the fields can then be too long.
  if (error == http::error::header_limit) return lineRead ? 431 : OversizeStatus(received);
  if (error == http::error::bad_version) return NamesAnotherVersion(received) ? 505 : 400;
  if (error == http::error::end_of_stream || error == http::error::partial_message) return 0;
  // Bytes that are not an HTTP/1.x head; any other error is the socket's (reset, timeout).
  if (error.category() == http::make_error_code(http::error::bad_method).category()) return 400;
  return 0;
}

HeadDecision DecideHead(RequestParser& parser) {
  HeadDecision decision;
  const std::size_t lineLength = parser.RequestLineLength();
  // The second argument is line plus fields because HeadSizeStatus subtracts the line again to get
  // the size of the fields.
  if (const int status = HeadSizeStatus(lineLength, lineLength + parser.FieldBytes());
      status != 0) {
    decision.refuse = status;
    return decision;
  }
  HttpRequest& request = decision.request;
  request.method = parser.Method();
  request.target = parser.Target();

  std::string_view target = request.target;
  std::optional<std::string> authority;
  // `target` may later view this string, so it is declared outside the branch that fills it.
  std::string originForm;
  if (const std::size_t scheme = SchemeLength(target); scheme != 0) {
    const std::size_t end = target.find_first_of("/?", scheme);
    authority = std::string(target.substr(scheme, end - scheme));
    if (authority->empty()) {
      decision.refuse = 400;
      return decision;
    }
    originForm = end == std::string_view::npos ? std::string("/") : std::string(target.substr(end));
    if (originForm.front() == '?') originForm.insert(0, "/");
    target = originForm;
  } else if (target == "*") {
    if (request.method != "OPTIONS") {
      decision.refuse = 400;
      return decision;
    }
  } else if (target.empty() || target.front() != '/') {
    decision.refuse = 400;
    return decision;
  }
  const std::size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));

  RequestParser::Fields fields = parser.TakeHeaderFields();
  for (const auto& field : fields) {
    if (beast::iequals(field.first, "X-Forwarded-Proto")) {
      request.secure = beast::iequals(field.second, "https");
    }
  }
  // The lookup owns the fields and the authority, so it works without the parser. An authority
  // from the target hides any Host field; otherwise the first field of that name is returned.
  request.header = [fields = std::move(fields), authority = std::move(authority)](
                       std::string_view name) -> std::optional<std::string> {
    if (authority && beast::iequals(name, "Host")) return authority;
    for (const auto& field : fields) {
      if (beast::iequals(field.first, name)) return field.second;
    }
    return std::nullopt;
  };
  const auto length = parser.content_length();
  // A chunked body counts even if it turns out empty, since its size is not known before it is
  // read; "Content-Length: 0" counts as no body.
  decision.hasBody = parser.chunked() || (length && *length > 0);
  return decision;
}

RouteDecision DecideRoute(const RouteTable& routes, const HttpRequest& request, bool hasBody,
                          std::optional<std::uint64_t> contentLength) {
  RouteDecision decision;
  // A body is read only for a blocking route; one left unread ends the connection after the
  // reply, since its bytes cannot be told from the next request's.
  decision.close = hasBody;
  // Only the asterisk form can give this path, since DecideHead makes every other accepted path
  // start with "/". The step stays at its default, Reply.
  if (request.path == "*") {
    // OPTIONS * asks what the server takes as a whole.
    decision.reply = PlainResponse(200);
    decision.reply.SetHeader("Allow", MethodList(routes.Methods()));
    return decision;
  }
  const Route* route = routes.Find(request.path);
  decision.route = route;
  if (route != nullptr && route->asyncHandler) {
    // The method is checked before the body, so a wrong method with a body gets 405, not 400.
    // Either way `close` keeps the value of `hasBody`, as the body stays unread.
    if (!MethodAllowed(*route, request.method)) {
      decision.reply = MethodNotAllowed(*route);
    } else if (hasBody) {
      // The ingest route takes no body.
      decision.reply = PlainResponse(400);
    } else {
      decision.step = RouteDecision::Step::Async;
    }
    return decision;
  }
  // From here the body will be read, so the connection can go on; only the 413 below leaves it
  // unread and sets `close` again. A path without a route comes here too and gets its 404 from
  // AnswerBlocking.
  decision.close = false;
  if (!hasBody) {
    decision.step = RouteDecision::Step::Blocking;
  } else if (contentLength && *contentLength > kBodyLimit) {
    decision.reply = PlainResponse(413);
    decision.close = true;
  } else {
    decision.step = RouteDecision::Step::ReadBody;
  }
  return decision;
}

std::optional<HttpResponse> GuardRefusal(const RouteTable& routes, const Route* route,
                                         const HttpRequest& request) {
  const RouteGuard& guard = routes.Guard();
  // With no guard set, every request passes. A null route is still put to the guard, so a request
  // it refuses gets the guard's answer instead of a 404.
  if (!guard || (route != nullptr && route->options.open)) return std::nullopt;
  return guard(request);
}

HttpResponse AnswerBlocking(const RouteTable& routes, const Route* route,
                            const HttpRequest& request) {
  if (std::optional<HttpResponse> refused = GuardRefusal(routes, route, request)) {
    return std::move(*refused);
  }
  if (route == nullptr) return PlainResponse(404);
  if (!MethodAllowed(*route, request.method)) return MethodNotAllowed(*route);
  return route->handler(request);
}

namespace {

// Every reply's head, in the order it goes out: the status line, Date, the route's headers, the
// body's framing (`frame`), then "Connection: close" for a refusal that ends the connection.
template <class Body, class Frame>
http::response<Body> ReplyHead(const HttpResponse& response, unsigned version, bool close,
                               Frame frame) {
  http::response<Body> message(static_cast<http::status>(response.status), version);
  message.set(http::field::date, CurrentHttpDate());
  // `set` replaces a field of the same name, so a route's own Date wins over the one above, and of
  // a repeated name the last value stays.
  for (const auto& header : response.headers) message.set(header.first, header.second);
  // Framing comes after the route's headers so that it overrides a Content-Length set among them.
  frame(message);
  // For HTTP/1.0, where closing is the default, this adds no Connection line.
  if (close && response.status >= 300) message.keep_alive(false);
  return message;
}

}  // namespace

http::response<http::string_body> ResponseMessage(HttpResponse response, unsigned version,
                                                  bool head, bool close) {
  return ReplyHead<http::string_body>(response, version, close, [&](auto& message) {
    // The length is taken before the body is moved away. For HEAD the body is dropped but its
    // length is still announced: a 12-byte body gives "Content-Length: 12" with nothing after it.
    const std::size_t length = response.body.size();
    if (!head) message.body() = std::move(response.body);
    message.content_length(length);
  });
}

http::response<http::empty_body> StreamedResponseHead(const HttpResponse& response,
                                                      unsigned version, bool close) {
  return ReplyHead<http::empty_body>(response, version, close,
                                     [](auto& message) { message.chunked(true); });
}

}  // namespace stats
