#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "RouteTable.h"

namespace stats {

// One reply as the front end would write it to the connection.
struct OfflineReply {
  int status = 0;
  bool head = false;   // the reply to a HEAD request (no body follows its head)
  bool close = false;  // the connection ends after it
  std::string bytes;   // status line, fields and body, as written (the Date field varies)
};

// The front end without sockets: the replies, in order, to `received`, the bytes one connection
// delivers before its client stops sending. The same parser and the same decisions as a
// connection of HttpServer, on one thread: blocking routes and the guard run inline, and an
// asynchronous route must reply before its handler returns (when it does not, the replies end
// there, as a client would see them end while the reply is pending). A route or guard that
// throws is answered 500 and ends the connection, as on a socket. For tests and the fuzz target.
// `arrivals` cuts the bytes into the pieces a socket would deliver them in, each piece given to
// the parser only once it wants more (the sizes in turn, the rest in one last piece); the replies
// must not depend on where the bytes are cut.
std::vector<OfflineReply> AnswerReceivedBytes(std::string_view received, const RouteTable& routes,
                                              const std::vector<std::size_t>& arrivals = {});

// The replies one after another, as the client would read them off the socket.
std::string JoinReplies(const std::vector<OfflineReply>& replies);

}  // namespace stats
