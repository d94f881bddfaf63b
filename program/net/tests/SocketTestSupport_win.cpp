#include "SocketTestSupport_win.h"

#include <algorithm>

bool SendAll(SOCKET connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = send(connection, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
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
