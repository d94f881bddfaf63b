#pragma once

// A loopback HTTP peer for the client's tests: one listening socket on 127.0.0.1 (a free port),
// served by a thread of its own with blocking sockets, so that it never depends on the message
// loop of the thread under test. It accepts one connection, records every byte it receives and
// plays a script of steps on it. Every wait of the thread is bounded; a step that runs out of
// time ends the script and is reported by Error().

#include <winsock2.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener_win.h"

struct ServerStep {
  enum Kind {
    AwaitRequest,    // read until the request's empty line (CR LF CR LF) has arrived
    Send,            // one send of bytes
    Pause,           // sleep ms
    AwaitSignal,     // wait until the test calls Signal() once more
    AwaitPeerClose,  // read until the client closes its end (or resets the connection)
    Close,           // end our sending (the client sees the close), read until the client closes
                     // too, then close the socket
  };
  Kind kind;
  std::string bytes;
  int ms;
};

ServerStep AwaitRequest();
ServerStep SendBytes(const std::string& bytes);
ServerStep PauseMs(int ms);
ServerStep AwaitSignal();
ServerStep AwaitPeerClose();
ServerStep CloseConnection();

class LoopbackServer {
 public:
  // Listens at once (so a client may connect right after) and starts the thread.
  explicit LoopbackServer(std::vector<ServerStep> script);
  // Lets every pending signal go, ends the thread and closes the sockets.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return listener_.Port(); }
  // Lets the next AwaitSignal step go on.
  void Signal();
  // Waits (bounded) until the script has run to its end; false when it did not in time.
  bool WaitUntilDone(int timeoutMs);

  std::string Received();
  bool PeerClosed();
  std::string Error();

 private:
  void Run();
  bool ReadSome(int timeoutMs);  // false on close, reset or time out
  void Fail(const std::string& what);

  std::vector<ServerStep> script_;
  // Holds the one connection too, closed by the Close step or when the server ends.
  LoopbackListener listener_{0, 1};
  SOCKET connection_ = INVALID_SOCKET;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
  int signals_ = 0;
  bool ending_ = false;
  bool done_ = false;
  bool peerClosed_ = false;
  std::string error_;
  std::thread thread_;
};

// Starts Windows Sockets for the test program's own use, apart from the socket layer's count.
class WinsockSession {
 public:
  WinsockSession();
  ~WinsockSession();
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
};
