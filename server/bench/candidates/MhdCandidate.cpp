// A minimal ingest server on GNU libmicrohttpd (epoll, its own thread pool), for comparing HTTP
// libraries under load: every GET of /stat/uninstall.php gets 200 "OK\r\n". With --commit the
// connection is suspended until a simulated group commit has run, then resumed to answer.

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <thread>

#include "SimulatedGroupCommit.h"

namespace {

// sizeof counts the terminating zero as well (5), hence the "- 1" where the response is made from
// it.
constexpr char kOk[] = "OK\r\n";

// One object shared by all polling threads. It is filled before the daemon starts, and the handler
// only reads it, so it needs no lock.
struct ServerState {
  stats::bench::SimulatedGroupCommit* commit = nullptr;
  MHD_Response* ok = nullptr;
  MHD_Response* notFound = nullptr;
};

// What one request has reached; MHD keeps the pointer for the request's lifetime and calls the
// handler again after a resume. The writer thread sets `committed` before it resumes.
struct RequestState {
  // Atomic because the writer thread sets it and a polling thread reads it.
  std::atomic<bool> committed{false};
  // Used only by the handler; keeps a request from being submitted twice.
  bool submitted = false;
};

// MHD calls this several times for one request. With a commit, the first call makes the state, the
// next suspends and submits, and the one after the resume queues the 200; without a commit, the
// second call answers.
MHD_Result Handle(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t*, void** perRequest) {
  auto* server = static_cast<ServerState*>(cls);
  if (*perRequest == nullptr) {
    *perRequest = new RequestState;
    // MHD_YES with no response queued means go on: MHD calls again with the pointer just stored.
    return MHD_YES;
  }
  auto* request = static_cast<RequestState*>(*perRequest);
  // MHD passes the url without its query, so it can be compared whole.
  const bool ingest =
      std::strcmp(method, "GET") == 0 && std::string_view(url) == "/stat/uninstall.php";
  if (!ingest) return MHD_queue_response(connection, MHD_HTTP_NOT_FOUND, server->notFound);
  if (server->commit != nullptr && !request->committed.load()) {
    if (!request->submitted) {
      request->submitted = true;
      // Must come before Submit: the callback may run on the writer thread at once, and its resume
      // has to find the connection already suspended.
      MHD_suspend_connection(connection);
      server->commit->Submit([connection, request] {
        // Stored before the resume, since the handler may run again on a polling thread
        // immediately. After the resume the request may be answered and deleted, so nothing here
        // may touch it any more.
        request->committed.store(true);
        MHD_resume_connection(connection);
      });
    }
    return MHD_YES;
  }
  // Queuing takes a reference of its own, so the same response object serves all requests.
  return MHD_queue_response(connection, MHD_HTTP_OK, server->ok);
}

// Called when a request ends, whether answered or broken off, and so the one place where its state
// is freed. Deleting a null pointer does nothing.
void Completed(void*, MHD_Connection*, void** perRequest, MHD_RequestTerminationCode) {
  delete static_cast<RequestState*>(*perRequest);
  *perRequest = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Minimal libmicrohttpd ingest server for comparing HTTP libraries"};
  unsigned short port = 18082;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  bool commit = false;
  int fsyncMicros = 200;
  unsigned connectionLimit = 10000;
  app.add_option("--port", port, "Loopback port to listen on")->capture_default_str();
  app.add_option("--threads", threads, "Polling threads of the pool")->capture_default_str();
  app.add_flag("--commit", commit, "Answer only after a simulated group commit");
  app.add_option("--fsync-us", fsyncMicros, "Simulated fsync time of one commit, microseconds")
      ->capture_default_str();
  app.add_option("--connection-limit", connectionLimit, "Open connections at most")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before the writer and the daemon start their threads, which inherit the mask.
  // Otherwise a signal could reach one of them and end the process by its default action, instead
  // of waiting for sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::optional<stats::bench::SimulatedGroupCommit> writer;
  if (commit) writer.emplace(std::chrono::microseconds(fsyncMicros));

  ServerState state;
  state.commit = writer ? &*writer : nullptr;
  // PERSISTENT makes MHD use the buffer in place, neither copying nor freeing it, which suits a
  // constant. The const_cast is there only for the parameter's type.
  state.ok = MHD_create_response_from_buffer(sizeof kOk - 1, const_cast<char*>(kOk),
                                             MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(state.ok, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
  state.notFound = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Suspending a connection in the handler requires MHD_ALLOW_SUSPEND_RESUME. The address option,
  // not the port argument, decides where it listens, which keeps it on loopback.
  MHD_Daemon* daemon =
      MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                           MHD_USE_ERROR_LOG,
                       port, nullptr, nullptr, &Handle, &state, MHD_OPTION_SOCK_ADDR, &address,
                       MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT,
                       connectionLimit, MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
                       MHD_OPTION_NOTIFY_COMPLETED, &Completed, nullptr, MHD_OPTION_END);
  if (daemon == nullptr) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 2;
  }
  int signal = 0;
  sigwait(&stopSignals, &signal);
  writer.reset();
  MHD_stop_daemon(daemon);
  // main's own references are given up only after the daemon has stopped, when no handler can
  // queue these responses any more.
  MHD_destroy_response(state.ok);
  MHD_destroy_response(state.notFound);
  return 0;
}
