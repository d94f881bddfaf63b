#pragma once

#include <winsock2.h>

#include <atomic>
#include <string>
#include <thread>

#include "LoopbackListener_win.h"

// The benchmark's own statistics server on a loopback port: it takes one connection at a time
// and notes, on the driver's clock (milliseconds, QueryPerformanceCounter), when the connection
// arrived, when the whole request had come, when it sent its reply, and when the client closed
// its side. With `endless` set it sends the reply's header and then plain lines without pause
// until the client goes, counting the bytes (a server that never stops sending). It runs on a
// thread of its own; every wait in it is bounded, and it ends when destroyed.
class TimedServer {
 public:
  struct Stamps {
    double connected = -1;
    double requested = -1;
    double replied = -1;
    double clientClosed = -1;
    unsigned long long endlessBytes = 0;
  };

  TimedServer(unsigned short port, bool endless);
  ~TimedServer();
  TimedServer(const TimedServer&) = delete;
  TimedServer& operator=(const TimedServer&) = delete;

  bool Listening() const { return listener_.Listening(); }
  // Forgets the stamps of the last connection; call before each run.
  void Reset();
  // The stamps of the last connection; those not reached are -1. Read after the client ended.
  Stamps Last() const;

 private:
  void Serve();
  void Answer(SOCKET connection);

  LoopbackListener listener_;
  bool endless_;
  std::atomic<bool> stopping_{false};
  std::atomic<double> connected_{-1}, requested_{-1}, replied_{-1}, clientClosed_{-1};
  std::atomic<unsigned long long> endlessBytes_{0};
  std::thread thread_;
};

// Milliseconds on the driver's clock.
double NowMs();
