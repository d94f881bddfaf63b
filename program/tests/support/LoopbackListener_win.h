#pragma once

// The tests' own listening socket on 127.0.0.1, with plain blocking Windows Sockets calls: the
// side of a loopback connection that the program or the socket layer under test connects to.

// Either Windows Sockets header declares SOCKET: the socket layer's tests use the old winsock.h
// (as the socket layer does), the others winsock2.h. One is brought in only when neither is.
#ifndef _WINSOCKAPI_
#include <winsock2.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

// A TCP socket listening on 127.0.0.1 at the given port (0: a free one). It holds a Windows
// Sockets start-up of its own, apart from the socket layer's count, given back when it ends.
// When the port cannot be had it does not listen, and Problem() says why.
class LoopbackListener {
 public:
  explicit LoopbackListener(std::uint16_t port = 0, int backlog = 8);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Listening() const { return listener_ != INVALID_SOCKET; }
  std::uint16_t Port() const { return port_; }
  const std::string& Problem() const { return problem_; }

  // Takes the next connection, waiting at most timeoutMs; INVALID_SOCKET when none came. The
  // listener closes the connections it handed out when it ends, unless CloseConnection did.
  // Accept and CloseConnection are called from one thread at a time.
  SOCKET Accept(unsigned timeoutMs = 5000);
  void CloseConnection(SOCKET connection);

 private:
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::string problem_;
  std::vector<SOCKET> connections_;
};

// A port on 127.0.0.1 where nobody listens (it was free a moment ago), for refused connections.
std::uint16_t UnusedLoopbackPort();
