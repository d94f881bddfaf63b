// A minimal ingest server on cpp-httplib (blocking sockets, one pool thread per connection), for
// comparing HTTP libraries under load: every GET of /stat/uninstall.php gets 200 "OK\r\n". With
// --commit the handler blocks until a simulated group commit has run.

#include <httplib.h>
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "SimulatedGroupCommit.h"

int main(int argc, char** argv) {
  CLI::App app{"Minimal cpp-httplib ingest server for comparing HTTP libraries"};
  int port = 18081;
  std::size_t threads = 0;
  bool commit = false;
  int fsyncMicros = 200;
  std::size_t keepAliveMax = 0;
  bool noDelay = false;
  app.add_option("--port", port, "Loopback port to listen on")->capture_default_str();
  app.add_option("--threads", threads, "Pool threads (0: the library's default)")
      ->capture_default_str();
  app.add_flag("--commit", commit, "Answer only after a simulated group commit");
  app.add_option("--fsync-us", fsyncMicros, "Simulated fsync time of one commit, microseconds")
      ->capture_default_str();
  app.add_option("--keep-alive-max", keepAliveMax,
                 "Requests a connection may carry (0: the library's default)")
      ->capture_default_str();
  app.add_flag("--tcp-nodelay", noDelay,
               "Send each reply at once (the library writes head and body in two sends, which "
               "Nagle's algorithm holds back until the client's delayed ACK)");
  CLI11_PARSE(app, argc, argv);

  // SIGINT and SIGTERM are taken by one thread with sigwait, so that stopping the server does not
  // run inside a signal handler; every thread started later inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::optional<stats::bench::SimulatedGroupCommit> writer;
  if (commit) writer.emplace(std::chrono::microseconds(fsyncMicros));

  httplib::Server server;
  if (threads > 0) {
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  }
  if (keepAliveMax > 0) server.set_keep_alive_max_count(keepAliveMax);
  server.set_tcp_nodelay(noDelay);
  server.Get("/stat/uninstall.php", [&writer](const httplib::Request&, httplib::Response& res) {
    if (writer) {
      std::promise<void> committed;
      writer->Submit([&committed] { committed.set_value(); });
      committed.get_future().wait();
    }
    res.set_content("OK\r\n", "text/plain");
  });

  std::thread stopper([&server, &stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  stopper.detach();
  if (!server.listen("127.0.0.1", port)) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 2;
  }
  return 0;
}
