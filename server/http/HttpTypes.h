#pragma once

#include <boost/beast/core/string.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stats {

// One request as a route sees it. The front end fills it in on an io thread and hands it to the
// route; the route may keep a copy but must not keep references into it past its reply.
struct HttpRequest {
  std::string method;  // "GET", "HEAD", "POST", ... as sent
  std::string target;  // the request target as sent, e.g. "/stat/uninstall.php?prj=a&reason=b&os=c"
  std::string path;    // the target up to '?', not percent-decoded
  std::string query;   // what follows '?', without it; empty when there is none
  std::string body;    // the request body (routes other than ingest only; bounded by the server)
  // The value of a header by its case-insensitive name, nullopt when the request has none. Valid
  // while the handler runs, on the thread that runs it.
  std::function<std::optional<std::string>(std::string_view name)> header;
  // The front (nginx, Caddy) says the request came over TLS: "X-Forwarded-Proto: https".
  bool secure = false;
  // The peer's address as text ("127.0.0.1", "::1"), for per-client limits held in memory only.
  // Never stored.
  std::string clientAddress;
  // Who the client is for every per-client limit (the rate limit, the login throttle, the share of
  // connections): the peer's address, or behind a trusted front the address it forwards for, an
  // IPv6 address by its /64 (ClientKey.h). Never stored.
  std::string clientKey;
};

// What a route answers. The front end adds Date and Content-Length (or chunked framing for
// `stream`), and no Server header; a HEAD request gets the same status and headers without the
// body.
struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type etc.
  std::string body;
  // When set, the body is streamed (chunked) from this producer instead: called repeatedly on a
  // worker thread; appends the next piece to `out` and returns false after the last piece.
  std::function<bool(std::string& out)> stream;

  // A reply of `status` with `body`, whose one header so far is its Content-Type.
  static HttpResponse Text(int status, std::string_view contentType, std::string body) {
    HttpResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", contentType);
    response.body = std::move(body);
    return response;
  }

  // Sets the header `name` (any case) to `value`: in its place when the reply has it already,
  // else after the others, so that headers go out in the order they were first set.
  HttpResponse& SetHeader(std::string_view name, std::string value) {
    for (auto& header : headers) {
      if (boost::beast::iequals(header.first, name)) {
        header.second = std::move(value);
        return *this;
      }
    }
    headers.emplace_back(name, std::move(value));
    return *this;
  }

  // "Retry-After": the seconds after which a refusal for being busy or too quick (503, 429)
  // is worth asking again.
  HttpResponse& RetryAfter(int seconds) {
    return SetHeader("Retry-After", std::to_string(seconds));
  }
};

// A route that may block (on the database, say): it runs on the server's worker thread pool,
// never on an io thread.
using RouteHandler = std::function<HttpResponse(const HttpRequest&)>;

// Delivers the reply of an asynchronous route. Callable from any thread, exactly once; the front
// end posts the write back to the connection's own executor.
using ReplyFunction = std::function<void(HttpResponse)>;

// A route that answers later (the ingest route answers from the writer's commit). It runs on an
// io thread and must not block; it calls `reply` exactly once, from any thread.
using AsyncRouteHandler = std::function<void(const HttpRequest&, ReplyFunction reply)>;

// A check that runs before every guarded route (the dashboard's access rule): nullopt lets the
// request through, a response is sent instead of the route's. Runs on the worker thread pool, so
// it may take its time (slowing down repeated wrong tokens) without holding up an io thread.
using RouteGuard = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

}  // namespace stats
