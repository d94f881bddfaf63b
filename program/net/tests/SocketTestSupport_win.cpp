#include "SocketTestSupport_win.h"

#include <algorithm>

LoopbackListener::LoopbackListener() {
  WSADATA data;
  WSAStartup(0x0101, &data);
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 8);
  int length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
  for (SOCKET connection : connections_) closesocket(connection);
  closesocket(listener_);
  WSACleanup();
}

SOCKET LoopbackListener::Accept(DWORD timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener_, &readable);
  timeval timeout{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  if (select(0, &readable, nullptr, nullptr, &timeout) != 1) return INVALID_SOCKET;
  SOCKET connection = accept(listener_, nullptr, nullptr);
  if (connection != INVALID_SOCKET) connections_.push_back(connection);
  return connection;
}

void LoopbackListener::CloseConnection(SOCKET connection) {
  closesocket(connection);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

bool SendAll(SOCKET connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = send(connection, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint16_t UnusedLoopbackPort() {
  WSADATA data;
  WSAStartup(0x0101, &data);
  SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(probe);
  WSACleanup();
  return ntohs(address.sin_port);
}

void NotificationLog::Attach(AsyncSocket& socket) {
  SocketEvent event;
  event.Function = &Record;
  event.Object = this;
  socket.OnError = event;
  socket.OnLookup = event;
  socket.OnAccept = event;
  socket.OnClose = event;
  socket.OnConnect = event;
  socket.OnRead = event;
  socket.OnWrite = event;
  socket.OnOOB = event;
}

void NotificationLog::Record(void* object, const SocketMessage& message) {
  auto& log = *static_cast<NotificationLog*>(object);
  log.Messages.push_back(message);
  log.Buffered.push_back(message.Sender->BufferedCount());
}

int NotificationLog::Count(std::uint16_t code) const {
  return static_cast<int>(std::count_if(Messages.begin(), Messages.end(),
                                        [code](const SocketMessage& m) { return m.Code == code; }));
}

std::vector<std::uint16_t> NotificationLog::Codes() const {
  std::vector<std::uint16_t> codes;
  for (const SocketMessage& message : Messages) codes.push_back(message.Code);
  return codes;
}

std::vector<std::int32_t> NotificationLog::Errors() const {
  std::vector<std::int32_t> errors;
  for (const SocketMessage& message : Messages) {
    if (message.Code == WM_SOCKETERROR) errors.push_back(message.Value);
  }
  return errors;
}
