#include "LoopbackServer_win.h"

#include <chrono>

namespace {

// How long any one wait of the server may take before the script is given up.
const int kStepTimeoutMs = 10000;

bool Readable(SOCKET socket, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &timeout) == 1;
}

}  // namespace

ServerStep AwaitRequest() { return {ServerStep::AwaitRequest, "", 0}; }
ServerStep SendBytes(const std::string& bytes) { return {ServerStep::Send, bytes, 0}; }
ServerStep PauseMs(int ms) { return {ServerStep::Pause, "", ms}; }
ServerStep AwaitSignal() { return {ServerStep::AwaitSignal, "", 0}; }
ServerStep AwaitPeerClose() { return {ServerStep::AwaitPeerClose, "", 0}; }
ServerStep CloseConnection() { return {ServerStep::Close, "", 0}; }

WinsockSession::WinsockSession() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

WinsockSession::~WinsockSession() { WSACleanup(); }

LoopbackServer::LoopbackServer(std::vector<ServerStep> script) : script_(std::move(script)) {
  if (!listener_.Listening()) {
    Fail("cannot listen on loopback: " + listener_.Problem());
    done_ = true;
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::Signal() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++signals_;
  }
  changed_.notify_all();
}

bool LoopbackServer::WaitUntilDone(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; });
}

std::string LoopbackServer::Received() {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

bool LoopbackServer::PeerClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peerClosed_;
}

std::string LoopbackServer::Error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void LoopbackServer::Fail(const std::string& what) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (error_.empty()) error_ = what;
}

bool LoopbackServer::ReadSome(int timeoutMs) {
  if (!Readable(connection_, timeoutMs)) return false;
  char buffer[4096];
  const int count = recv(connection_, buffer, sizeof buffer, 0);
  std::lock_guard<std::mutex> lock(mutex_);
  if (count <= 0) {
    peerClosed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<std::string::size_type>(count));
  return true;
}

void LoopbackServer::Run() {
  connection_ = listener_.Accept(kStepTimeoutMs);
  if (connection_ == INVALID_SOCKET) Fail("no client connected");
  for (const ServerStep& step : script_) {
    if (connection_ == INVALID_SOCKET || !Error().empty()) break;
    switch (step.kind) {
      case ServerStep::AwaitRequest:
        while (Received().find("\r\n\r\n") == std::string::npos) {
          if (!ReadSome(kStepTimeoutMs)) {
            Fail("the request did not end with an empty line; received: " + Received());
            break;
          }
        }
        break;
      case ServerStep::Send:
        // Not checked: a send to a client that has gone may fail, and some scripts do just that.
        send(connection_, step.bytes.data(), static_cast<int>(step.bytes.size()), 0);
        break;
      case ServerStep::Pause:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        break;
      case ServerStep::AwaitSignal: {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(kStepTimeoutMs),
                               [this] { return signals_ > 0 || ending_; })) {
          lock.unlock();
          Fail("the test gave no signal");
        } else if (signals_ > 0) {
          --signals_;
        }
        break;
      }
      case ServerStep::AwaitPeerClose:
      case ServerStep::Close:
        if (step.kind == ServerStep::Close) shutdown(connection_, SD_SEND);
        while (ReadSome(kStepTimeoutMs)) {
        }
        if (!PeerClosed()) Fail("the client did not close the connection");
        if (step.kind == ServerStep::Close) {
          listener_.CloseConnection(connection_);
          connection_ = INVALID_SOCKET;
        }
        break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}
