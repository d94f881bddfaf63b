#pragma once

// Helpers of the AsyncSocket tests: the test's own side of a loopback connection (the tests'
// LoopbackListener, and sending on what it accepted), and a record of a socket's notifications.

#include <windows.h>
#include <winsock.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KOLSocket.h"
#include "LoopbackListener_win.h"

// Sends all of bytes on a blocking socket; gives whether it all went.
bool SendAll(SOCKET connection, const std::string& bytes);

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
