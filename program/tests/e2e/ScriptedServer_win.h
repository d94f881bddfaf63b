#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener_win.h"

// A statistics server for the tests: listens on a loopback port, records every byte that each
// connection brings, and answers each request by a script, piece by piece with pauses between
// the pieces. It uses blocking sockets on threads of its own; every wait in it is bounded and it
// ends when stopped.

struct ReplyPiece {
  unsigned pauseBeforeMs = 0;
  std::string bytes;
};

struct ReplyScript {
  // Sent once the request's empty line has arrived; none for a server that never answers.
  std::vector<ReplyPiece> pieces;
  // Closes the connection after the last piece; otherwise holds it open until the client closes.
  bool closeAfter = false;
  // A slow server: reads nothing for this long after taking the connection, so that the
  // client's send buffer fills and its sends are refused meanwhile.
  unsigned readAfterMs = 0;
};

class ScriptedServer {
 public:
  ScriptedServer();
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // Listens on 127.0.0.1:port; connection n gets scripts[n] (the last one when there are fewer).
  // False, with the reason in Problem(), when the port cannot be had.
  bool Start(unsigned short port, std::vector<ReplyScript> scripts);
  // Called before Start: after its script's pieces, each connection sends `line` again and again
  // without pause until the client closes it or the server is stopped (a server that never stops
  // sending).
  void SendEndlessly(const std::string& line) { endlessLine_ = line; }

  // Waits until `count` connections have sent a whole request (up to the empty line).
  bool WaitForRequests(std::size_t count, unsigned timeoutMs);

  // Ends every connection and the listener; joins all threads. Called by the destructor too.
  void Stop();

  std::size_t ConnectionCount() const;
  // Everything that connection `index` received, up to the client's close.
  std::string Received(std::size_t index) const;
  // The bytes of endless lines sent on all connections so far.
  unsigned long long EndlessBytesSent() const { return endlessBytesSent_; }
  const std::string& Problem() const { return problem_; }

 private:
  struct Connection {
    SOCKET socket = INVALID_SOCKET;
    std::string received;
    bool requestComplete = false;
    std::thread thread;
  };

  void AcceptLoop();
  void Serve(Connection* connection, ReplyScript script);
  // Receives what is there within timeoutMs; false once the client has closed or failed.
  bool ReceiveSome(Connection* connection, unsigned timeoutMs);

  // Made by Start; it holds the connections' sockets too, closed by Stop.
  std::unique_ptr<LoopbackListener> listener_;
  std::vector<ReplyScript> scripts_;
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned long long> endlessBytesSent_{0};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::string problem_;
  std::string endlessLine_;
};

// Holds a loopback port bound but not listening, so that a connection to it is refused.
class RefusingPort {
 public:
  explicit RefusingPort(unsigned short port);
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  bool Held() const { return socket_ != INVALID_SOCKET; }

 private:
  SOCKET socket_ = INVALID_SOCKET;
};
