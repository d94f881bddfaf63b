// libFuzzer target: the server's request path without sockets. Raw bytes go through the front
// end's parser and decisions (AnswerReceivedBytes, the code a connection runs) to the reply bytes,
// over a route table like the served one: the ingest route on the real query parser, /health and
// /metrics, a guarded asynchronous route, a form route that reads a body, a prefix route, a
// streamed reply and a route that throws. The first input byte says into how many pieces the rest
// is cut (the next bytes give their sizes), so each input is answered once as one arrival and once
// as pieces. Aborts on the first broken invariant:
// - every reply is one whole HTTP/1.1 response of the status it was counted with;
// - only the last reply may end the connection, and a success never says "Connection: close";
// - the replies do not depend on where the bytes were cut (but for when a malformed head is
//   found out: at once, or at the end of the stream).

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "IngestQuery.h"
#include "IngestRoute.h"
#include "OfflineExchange.h"
#include "OperatorRoutes.h"
#include "RouteTable.h"
#include "TextDecoder.h"

namespace {

namespace http = boost::beast::http;
using stats::HttpRequest;
using stats::HttpResponse;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
  }
}

HttpResponse Text(int status, std::string body) {
  return HttpResponse::Text(status, "text/plain", std::move(body));
}

const stats::RouteTable& Routes() {
  static const stats::RouteTable* table = [] {
    static const stats::TextDecoder decoder;
    auto* routes = new stats::RouteTable();
    stats::RouteOptions open;
    open.open = true;
    // The ingest route's own checks, answered at once instead of after a commit.
    routes->AddAsync(
        stats::kIngestPath,
        [](const HttpRequest& request, stats::ReplyFunction reply) {
          const stats::IngestParse parsed = stats::ParseIngestQuery(request.query, decoder);
          reply(parsed.report ? Text(200, "OK\r\n")
                              : Text(400, "Bad report: " + parsed.error + "\r\n"));
        },
        open);
    stats::AddHealthRoute(*routes, [] { return true; });
    stats::AddMetricsRoute(*routes, [] {
      stats::MetricsSnapshot snapshot;
      return snapshot;
    });
    routes->AddAsync("/held", [](const HttpRequest& request, stats::ReplyFunction reply) {
      reply(Text(200, "held " + request.path + "\r\n"));
    });
    routes->Add(
        "/login", [](const HttpRequest& request) { return Text(200, request.body); },
        stats::RouteOptions{{"POST"}, false, true});
    routes->Add(
        "/static/", [](const HttpRequest& request) { return Text(200, request.path); },
        stats::RouteOptions{{"GET", "HEAD"}, true, false});
    routes->Add("/stream", [](const HttpRequest& request) {
      HttpResponse response = HttpResponse::Text(200, "text/plain", "");
      auto left = std::make_shared<std::size_t>(request.query.size() % 4);
      response.stream = [left](std::string& out) {
        out += "piece\n";
        return (*left)-- > 0;
      };
      return response;
    });
    routes->Add("/throws", [](const HttpRequest&) -> HttpResponse {
      throw std::runtime_error("the route failed");
    });
    routes->SetGuard([](const HttpRequest& request) -> std::optional<HttpResponse> {
      const auto token = request.header("Authorization");
      if (token && *token == "Bearer fuzz") return std::nullopt;
      return Text(401, "Sign in\r\n");
    });
    return routes;
  }();
  return *table;
}

// Checks one reply's bytes with Beast's own response parser.
void CheckReply(const stats::OfflineReply& reply) {
  http::response_parser<http::empty_body> parser;
  parser.skip(reply.head);
  parser.body_limit(1 << 20);
  boost::beast::error_code error;
  // An empty body takes no bytes, so only the head is parsed; the body is checked by length.
  const std::size_t used =
      parser.put(boost::asio::buffer(reply.bytes.data(), reply.bytes.size()), error);
  Require(!error || error == http::error::need_buffer, "a reply's head does not parse");
  Require(parser.is_header_done(), "a reply's head is not whole");
  Require(static_cast<int>(parser.get().result_int()) == reply.status,
          "a reply's status line differs from its status");
  const bool saysClose = !parser.get().keep_alive() && parser.get().version() == 11;
  Require(!(reply.status < 300 && saysClose), "a success says Connection: close");
  if (reply.head) return;
  const auto length = parser.content_length();
  if (length) {
    Require(reply.bytes.size() - used == *length, "a reply's body is not its Content-Length");
  } else {
    Require(parser.chunked(), "a reply has neither a length nor chunks");
    Require(reply.bytes.size() >= used + 5 &&
                reply.bytes.compare(reply.bytes.size() - 5, 5, "0\r\n\r\n") == 0,
            "a chunked reply has no last chunk");
  }
}

// A reply without its Date line, which may differ between two runs.
std::string WithoutDate(const std::string& bytes) {
  const std::size_t date = bytes.find("\r\nDate: ");
  if (date == std::string::npos) return bytes;
  const std::size_t end = bytes.find("\r\n", date + 2);
  return bytes.substr(0, date) + bytes.substr(end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cuts = data[0] % 8;
  if (size < 1 + cuts) return 0;
  std::vector<std::size_t> pieces;
  for (std::size_t i = 0; i < cuts; ++i) pieces.push_back(1 + data[1 + i]);
  const std::string_view received(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);

  const auto whole = stats::AnswerReceivedBytes(received, Routes());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    CheckReply(whole[i]);
    Require(!whole[i].close || i + 1 == whole.size(), "a reply follows one that closed");
  }
  if (cuts == 0) return 0;
  const auto cut = stats::AnswerReceivedBytes(received, Routes(), pieces);
  // Beast looks at a head's bytes as they come, or waits for its end once it has asked for more,
  // so a malformed head may be refused at once or only found cut short at the end of the stream
  // (closed without a reply), or refused for another reason; every other reply is the same.
  const std::size_t common = std::min(cut.size(), whole.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (cut[i].status == whole[i].status && cut[i].close == whole[i].close &&
        WithoutDate(cut[i].bytes) == WithoutDate(whole[i].bytes)) {
      continue;
    }
    Require(i + 1 == cut.size() && i + 1 == whole.size() && cut[i].close && whole[i].close &&
                cut[i].status >= 400 && whole[i].status >= 400,
            "cutting the bytes changed a reply");
  }
  if (cut.size() != whole.size()) {
    const auto& longer = cut.size() > whole.size() ? cut : whole;
    Require(longer.size() == common + 1 && longer.back().close && longer.back().status >= 400,
            "cutting the bytes changed the number of replies");
  }
  return 0;
}
