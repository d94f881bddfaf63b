/*
 * Serves scripted replies to clients on loopback and records what they send. Start opens the
 * listener and a thread running AcceptLoop, which gives each accepted connection its own script
 * and its own thread in Serve. Serve reads the request through ReceiveSome, plays the script's
 * pieces, then goes on recording. The test's thread looks at the results meanwhile, so the
 * connection list and the received text are shared under mutex_. Stop raises stopping_, which the
 * loops check between short waits, and joins the threads before it closes sockets. RefusingPort
 * stands apart and holds a port without listening on it.
 */
#include "ScriptedServer_win.h"

#include <windows.h>

namespace {

constexpr unsigned PollMs = 20;

// Winsock for the test program's own side, once per process.
void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

sockaddr_in Loopback(unsigned short port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool Readable(SOCKET socket, unsigned timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval timeout = {static_cast<long>(timeoutMs / 1000),
                     static_cast<long>(timeoutMs % 1000) * 1000};
  // Winsock ignores the first argument. A timeout (0) and an error (-1) both count as not
  // readable, while a connection closed by the client counts as readable and shows up in recv.
  return select(0, &set, nullptr, nullptr, &timeout) > 0;
}

}  // namespace

ScriptedServer::ScriptedServer() { StartWinsock(); }

ScriptedServer::~ScriptedServer() { Stop(); }

bool ScriptedServer::Start(unsigned short port, std::vector<ReplyScript> scripts) {
  scripts_ = std::move(scripts);
  // At least one script must exist, since AcceptLoop falls back to index size() - 1.
  if (scripts_.empty()) scripts_.emplace_back();
  listener_ = std::make_unique<LoopbackListener>(port);
  if (!listener_->Listening()) {
    problem_ = listener_->Problem() + "; is another run using this port?";
    listener_.reset();
    return false;
  }
  acceptThread_ = std::thread(&ScriptedServer::AcceptLoop, this);
  return true;
}

void ScriptedServer::AcceptLoop() {
  while (!stopping_) {
    SOCKET accepted = listener_->Accept(PollMs);
    if (accepted == INVALID_SOCKET) continue;
    // Each scripted piece goes out in a segment of its own, however small.
    const BOOL noDelay = TRUE;
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t index = connections_.size();
    auto connection = std::make_unique<Connection>();
    connection->socket = accepted;
    // The last script repeats: with two scripts, connections 0 and 1 get their own and connection
    // 2 gets the second again.
    ReplyScript script = scripts_[index < scripts_.size() ? index : scripts_.size() - 1];
    // The pointer stays valid when connections_ grows, because the vector moves only the owning
    // pointers.
    Connection* raw = connection.get();
    connections_.push_back(std::move(connection));
    raw->thread = std::thread(&ScriptedServer::Serve, this, raw, std::move(script));
  }
}

// False means that the client closed or the receive failed; a timeout without data gives true, so
// callers keep looping.
bool ScriptedServer::ReceiveSome(Connection* connection, unsigned timeoutMs) {
  if (!Readable(connection->socket, timeoutMs)) return true;
  char buffer[4096];
  const int got = recv(connection->socket, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  connection->received.append(buffer, static_cast<std::size_t>(got));
  // The whole text is searched, not just the new bytes, so a blank line split across two receives
  // is still found.
  if (connection->received.find("\r\n\r\n") != std::string::npos) {
    connection->requestComplete = true;
  }
  return true;
}

void ScriptedServer::Serve(Connection* connection, ReplyScript script) {
  bool open = true;
  const DWORD acceptedTick = GetTickCount();
  while (!stopping_ && GetTickCount() - acceptedTick < script.readAfterMs) Sleep(10);
  auto requestComplete = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection->requestComplete;
  };
  while (open && !stopping_ && !requestComplete()) open = ReceiveSome(connection, PollMs);
  for (const ReplyPiece& piece : script.pieces) {
    // The pause goes on recording: whatever the client sends meanwhile is part of the evidence.
    const DWORD pauseStart = GetTickCount();
    // Each pass may wait PollMs, so a pause of 50 ms can last about 60. A client that closes
    // meanwhile ends the reply.
    while (open && !stopping_ && GetTickCount() - pauseStart < piece.pauseBeforeMs) {
      open = ReceiveSome(connection, PollMs);
    }
    if (!open || stopping_) break;
    if (send(connection->socket, piece.bytes.data(), static_cast<int>(piece.bytes.size()), 0) !=
        static_cast<int>(piece.bytes.size())) {
      open = false;
    }
  }
  if (open && !stopping_ && !endlessLine_.empty()) {
    // A bounded send, so that a client that stops reading cannot hold the thread past Stop.
    const DWORD sendTimeoutMs = 200;
    setsockopt(connection->socket, SOL_SOCKET, SO_SNDTIMEO,
               reinterpret_cast<const char*>(&sendTimeoutMs), sizeof sendTimeoutMs);
    std::string batch;
    while (batch.size() < 16384) batch += endlessLine_;
    while (!stopping_) {
      const int sent = send(connection->socket, batch.data(), static_cast<int>(batch.size()), 0);
      if (sent > 0) {
        // A timed-out send only means that the client is not reading; the loop then checks
        // stopping_ and tries again.
        endlessBytesSent_ += static_cast<unsigned long long>(sent);
      } else if (WSAGetLastError() != WSAETIMEDOUT) {
        open = false;
        break;
      }
    }
  }
  if (open && script.closeAfter) {
    // Only the sending side ends here, so the client sees the end of the reply while its data can
    // still be received. Stop closes the socket.
    shutdown(connection->socket, SD_SEND);
    // Whatever the client still sends before it closes its side is recorded too, bounded.
    const DWORD closeStart = GetTickCount();
    while (open && !stopping_ && GetTickCount() - closeStart < 5000) {
      open = ReceiveSome(connection, PollMs);
    }
  }
  while (open && !stopping_) open = ReceiveSome(connection, PollMs);
}

bool ScriptedServer::WaitForRequests(std::size_t count, unsigned timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    {
      // The lock's scope ends before the sleep, or ReceiveSome could not record in the meantime.
      std::lock_guard<std::mutex> lock(mutex_);
      std::size_t complete = 0;
      for (const auto& connection : connections_) complete += connection->requestComplete ? 1 : 0;
      if (complete >= count) return true;
    }
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(PollMs);
  }
}

void ScriptedServer::Stop() {
  stopping_ = true;
  // Once the accept thread has ended no connection can be added, so the loop below walks
  // connections_ without the lock. Taking it while joining would block a Serve thread that needs
  // it.
  if (acceptThread_.joinable()) acceptThread_.join();
  for (auto& connection : connections_) {
    if (connection->thread.joinable()) connection->thread.join();
    if (connection->socket != INVALID_SOCKET) listener_->CloseConnection(connection->socket);
    // Marks the socket as closed, so a second Stop, such as the destructor's, does not reach for
    // the listener that is already gone.
    connection->socket = INVALID_SOCKET;
  }
  listener_.reset();
}

std::size_t ScriptedServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

std::string ScriptedServer::Received(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index without a connection gives the same empty text as a connection that sent nothing.
  return index < connections_.size() ? connections_[index]->received : std::string();
}

RefusingPort::RefusingPort(unsigned short port) {
  StartWinsock();
  // Bound but never put to listen, the socket keeps the port occupied while connection attempts to
  // it are refused.
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const sockaddr_in address = Loopback(port);
  if (socket_ != INVALID_SOCKET &&
      bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
}

RefusingPort::~RefusingPort() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
}
