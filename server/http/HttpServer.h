#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ListenAddress.h"
#include "LogPriority.h"
#include "ResponseCounters.h"
#include "RouteTable.h"
#include "TrustedProxies.h"

namespace stats {

// How the server treats connections.
struct ServerOptions {
  std::size_t ioThreads = 1;      // threads that run the sockets (accept, read, write)
  std::size_t workerThreads = 2;  // threads that run blocking routes and guards
  // Open connections at most. When the server is full, the connection idle longest (waiting for
  // a request) is closed to make room; when none is idle, the new one is accepted and closed at
  // once, so the ones already open go on being answered.
  std::size_t maxConnections = 4096;
  // Open connections of one client (an IPv4 address, an IPv6 /64) at most; more are accepted and
  // closed at once. Not applied to a trusted proxy: behind a front every client comes from the
  // front's address, so the front's own limits share its connections among them.
  std::size_t maxConnectionsPerClient = 64;
  // Bytes held for request heads that have not arrived whole, in all and per client (the
  // connection's address, as for the connection cap; a trusted proxy only counts in the total).
  // Past either, the head gets 503 and the connection is closed. Every connection may hold
  // kFreeHeadBytes of a head besides (HeadBudget.h).
  std::size_t maxHeadBytes = std::size_t{64} << 20;
  std::size_t maxHeadBytesPerClient = std::size_t{4} << 20;
  // The fronts whose X-Forwarded-For or Forwarded header names the client (ClientKey.h).
  TrustedProxies trustedProxies;
  // A connection must deliver a whole request head within this time once it has begun one (or
  // once it opened), else it is closed without a reply.
  std::chrono::milliseconds headerTimeout{10000};
  // A kept-alive connection waiting for its next request, or a client not reading its reply, is
  // closed after this time.
  std::chrono::milliseconds idleTimeout{60000};
};

// A listener the server could not open; `what()` says which address and why.
class ListenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One listener: where, and the routes it serves. The table is shared with the server, which only
// reads it from then on.
struct ListenerConfig {
  ListenAddress address;
  std::shared_ptr<const RouteTable> routes;
};

// The HTTP/1.1 server on Boost.Beast: its own io threads and worker pool, keep-alive, the
// connection caps, the timeouts, the head size limits and the budget of unfinished heads. Responses
// are counted by status in `Counters()`. Start and Stop are called from one controlling thread.
class HttpServer {
 public:
  HttpServer(ServerOptions options, std::vector<ListenerConfig> listeners, EventLogger log);
  ~HttpServer();  // stops as Stop does if it still runs
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens every listener and starts the threads. Throws ListenError when a listener cannot be
  // opened (then none is left open).
  void Start();

  // The addresses listened on, with the port the system chose where 0 was asked for.
  std::vector<ListenAddress> BoundAddresses() const;

  // Stops accepting, closes connections that wait for a request, lets every request in flight
  // get its reply (without `Connection: close`: the connection is closed after it), waits at most
  // `grace` for that, then stops the threads.
  void Stop(std::chrono::milliseconds grace);

  std::size_t OpenConnections() const;
  // Bytes the budget of unfinished heads lends out now (HeadBudget).
  std::size_t HeldHeadBytes() const;
  const ResponseCounters& Counters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stats
