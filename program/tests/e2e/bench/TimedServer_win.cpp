/*
 * Serves one connection after another on a background thread and records when each stage of it was
 * reached. The constructor starts the thread if the port could be opened, Serve accepts, and
 * Answer reads the request, replies and then waits for the client to leave. The stamps are atomics
 * because the driver's thread resets and reads them while the server's thread writes them.
 */
#include "TimedServer_win.h"

#include <windows.h>

namespace {

// Content-Length counts the body "OK\r\n", 4 bytes; a change to the body must change it too.
const char Reply[] =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nOK\r\n";
// Without a Content-Length the body lasts until the connection closes, so the client cannot tell
// an end by counting.
const char EndlessHeader[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
const char EndlessLine[] = "a plain line of an endless page\r\n";

bool Readable(SOCKET socket, long timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
  timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &timeout) > 0;
}

}  // namespace

double NowMs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TimedServer::TimedServer(unsigned short port, bool endless) : listener_(port), endless_(endless) {
  if (listener_.Listening()) thread_ = std::thread([this] { Serve(); });
}

TimedServer::~TimedServer() {
  // Must be set before the join, as the loops on the thread end by seeing it.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void TimedServer::Reset() {
  connected_ = requested_ = replied_ = clientClosed_ = -1;
  endlessBytes_ = 0;
}

// Each field is loaded separately, so a call during a connection may mix reached and unreached
// stages.
TimedServer::Stamps TimedServer::Last() const {
  Stamps stamps;
  stamps.connected = connected_;
  stamps.requested = requested_;
  stamps.replied = replied_;
  stamps.clientClosed = clientClosed_;
  stamps.endlessBytes = endlessBytes_;
  return stamps;
}

void TimedServer::Serve() {
  while (!stopping_) {
    // Blocking in select, not polling, so that the server adds no processor load of its own.
    SOCKET connection = listener_.Accept(100);
    if (connection == INVALID_SOCKET) continue;
    connected_ = NowMs();
    Answer(connection);
    listener_.CloseConnection(connection);
  }
}

void TimedServer::Answer(SOCKET connection) {
  std::string received;
  char buffer[4096];
  const double start = NowMs();
  // Every phase is bounded: a client that hangs costs this run at most 20 s.
  auto inTime = [&] { return !stopping_ && NowMs() - start < 20000; };
  while (inTime() && received.find("\r\n\r\n") == std::string::npos) {
    if (!Readable(connection, 100)) continue;
    const int got = recv(connection, buffer, sizeof buffer, 0);
    // The client left before its request was complete, so the later stamps keep their values from
    // before.
    if (got <= 0) return;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  requested_ = NowMs();
  if (!endless_) {
    send(connection, Reply, sizeof Reply - 1, 0);
    replied_ = NowMs();
  } else {
    // A client that stops reading would block send for good; the timeout brings control back to
    // check inTime.
    const DWORD sendTimeoutMs = 200;
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeoutMs),
               sizeof sendTimeoutMs);
    send(connection, EndlessHeader, sizeof EndlessHeader - 1, 0);
    replied_ = NowMs();
    // Whole lines are added until the size is reached: 497 lines of 33 bytes, 16401 in all.
    std::string batch;
    while (batch.size() < 16384) batch += EndlessLine;
    while (inTime()) {
      const int sent = send(connection, batch.data(), static_cast<int>(batch.size()), 0);
      if (sent > 0) {
        endlessBytes_ += static_cast<unsigned long long>(sent);
      } else if (WSAGetLastError() != WSAETIMEDOUT) {
        break;
      }
    }
  }
  // The client's close (its socket destroyed) shows as the end of the stream, or a reset.
  while (inTime()) {
    if (!Readable(connection, 100)) continue;
    const int got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
  }
  clientClosed_ = NowMs();
}
