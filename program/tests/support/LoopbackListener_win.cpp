/*
 * Opens a listening socket on the loopback address and hands out accepted connections, each wait
 * bounded by select. The constructor ends either with a listening socket and its real port or with
 * INVALID_SOCKET and a message, and Accept tests for that state. Accepted sockets stay in
 * connections_ until they are closed singly or by the destructor.
 */
#include "LoopbackListener_win.h"

#include <algorithm>

namespace {

sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Asks the socket for its own address, which shows the port the system picked when 0 was bound.
std::uint16_t BoundPort(SOCKET socket) {
  sockaddr_in address = {};
  int length = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

}  // namespace

LoopbackListener::LoopbackListener(std::uint16_t port, int backlog) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const sockaddr_in address = LoopbackAddress(port);
  if (listener_ == INVALID_SOCKET ||
      bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, backlog) != 0) {
    // The message is built before closesocket, which could replace the last Winsock error.
    problem_ = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (Winsock error " +
               std::to_string(WSAGetLastError()) + ")";
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
    return;
  }
  port_ = BoundPort(listener_);
}

LoopbackListener::~LoopbackListener() {
  // Sockets are closed before WSACleanup. The destructor also runs after a failed listen, so the
  // start-up is still given back.
  for (SOCKET connection : connections_) closesocket(connection);
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  WSACleanup();
}

SOCKET LoopbackListener::Accept(unsigned timeoutMs) {
  if (listener_ == INVALID_SOCKET) return INVALID_SOCKET;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener_, &readable);
  // Splits milliseconds into seconds and microseconds: 1250 becomes 1 and 250000.
  timeval timeout = {static_cast<long>(timeoutMs / 1000),
                     static_cast<long>(timeoutMs % 1000) * 1000};
  // Timeout gives 0 and failure a negative value; both return before accept could block.
  if (select(0, &readable, nullptr, nullptr, &timeout) != 1) return INVALID_SOCKET;
  SOCKET connection = accept(listener_, nullptr, nullptr);
  if (connection != INVALID_SOCKET) connections_.push_back(connection);
  return connection;
}

void LoopbackListener::CloseConnection(SOCKET connection) {
  closesocket(connection);
  // The handle must be forgotten, or the destructor would close a number Windows may have given to
  // another socket.
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

std::uint16_t UnusedLoopbackPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const sockaddr_in address = LoopbackAddress(0);
  // Bound but never set to listen; the port is read before the socket is closed.
  bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const std::uint16_t port = BoundPort(probe);
  closesocket(probe);
  WSACleanup();
  return port;
}
