#pragma once

// Helpers of the AsyncSocket tests: the test's own side of a loopback connection, with plain
// blocking Windows Sockets calls, and a record of a socket's notifications.

#include <windows.h>
#include <winsock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KOLSocket.h"

// A listening socket on 127.0.0.1 at a free port. It holds its own Windows Sockets start-up,
// given back when it ends.
class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t Port() const { return port_; }
  // Takes the next connection, waiting at most timeoutMs; INVALID_SOCKET when none came. The
  // listener closes the connections it handed out when it ends, unless CloseConnection did.
  SOCKET Accept(DWORD timeoutMs = 5000);
  void CloseConnection(SOCKET connection);

 private:
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::vector<SOCKET> connections_;
};

// Sends all of bytes on a blocking socket; gives whether it all went.
bool SendAll(SOCKET connection, const std::string& bytes);

// A port on 127.0.0.1 where nobody listens (it was free a moment ago).
std::uint16_t UnusedLoopbackPort();

// Records each notification of the sockets attached to it, in order. Declare it before the
// sockets it is attached to, so that it outlives them: a socket raises its close when destroyed.
class NotificationLog {
 public:
  // Assigns all eight handlers of socket to this log.
  void Attach(AsyncSocket& socket);

  std::vector<SocketMessage> Messages;
  // The socket's queued byte count as each notification ran (a read's bytes already queued).
  std::vector<std::int32_t> Buffered;

  int Count(std::uint16_t code) const;
  std::vector<std::uint16_t> Codes() const;
  // The value of each error notification, in order.
  std::vector<std::int32_t> Errors() const;

 private:
  static void Record(void* object, const SocketMessage& message);
};
