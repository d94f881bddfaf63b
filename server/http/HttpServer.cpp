#include "HttpServer.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "ClientKey.h"
#include "ConnectionRegistry.h"
#include "ExceptionBarrier.h"
#include "HeadBudget.h"
#include "RequestLimits.h"
#include "Session.h"

namespace stats {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpServer::Impl final : SessionHost {
  ServerOptions options;
  std::vector<ListenerConfig> configs;
  EventLogger log;
  ResponseCounters counters;
  ExceptionKinds exceptionKinds;
  bool running = false;

  // Declared before the io contexts so that they outlive them: sessions still queued in one when
  // it is destroyed detach themselves here and give back their head bytes.
  HeadBudget headBudget;
  std::mutex sessionsMutex;
  std::condition_variable sessionsGone;
  ConnectionRegistry registry;                                        // under sessionsMutex
  std::unordered_map<ConnectionId, std::weak_ptr<Session>> sessions;  // under sessionsMutex
  std::atomic<std::size_t> open{0};
  std::atomic<bool> stopping{false};

  // One io context per io thread, each run by its thread alone: a connection lives on one of them
  // (so its handlers never run concurrently, without a strand), and the threads do not contend for
  // one shared queue. The listeners live on the first.
  std::vector<std::unique_ptr<net::io_context>> contexts;
  // The context the next accepted connection goes to; used by the first context's thread only.
  std::size_t nextContext = 0;
  std::optional<net::thread_pool> workers;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  std::vector<ListenAddress> bound;
  std::vector<std::thread> threads;

  Impl(ServerOptions o, std::vector<ListenerConfig> c, EventLogger l)
      : options(o),
        configs(std::move(c)),
        log(std::move(l)),
        headBudget(options.maxHeadBytes, options.maxHeadBytesPerClient),
        registry(options.maxConnections, options.maxConnectionsPerClient) {
    headBudget.OnFull([this](bool full) {
      const std::string budget = std::to_string(options.maxHeadBytes >> 20) + " MiB";
      if (full) {
        Log(LogPriority::Warning,
            "unfinished request heads hold the whole budget of " + budget +
                ": heads that need more get 503 until they are read or closed");
      } else {
        Log(LogPriority::Notice,
            "unfinished request heads fit in their budget of " + budget + " again");
      }
    });
    const std::size_t count = std::max<std::size_t>(1, options.ioThreads);
    for (std::size_t i = 0; i < count; ++i) {
      contexts.push_back(std::make_unique<net::io_context>(1));
    }
  }

  const ServerOptions& Options() const override { return options; }
  ResponseCounters& Counters() override { return counters; }
  void RunOnWorker(std::function<void()> task) override {
    // The pool's threads end the process on an exception that escapes a task; none may.
    net::post(*workers, [this, task = std::move(task)] {
      try {
        task();
      } catch (...) {
        CaughtException("a worker task", std::current_exception());
      }
    });
  }
  bool Stopping() const override { return stopping.load(); }
  void Log(LogPriority priority, const std::string& line) override {
    if (log) log(priority, line);
  }

  void CaughtException(const std::string& where, std::exception_ptr error) override {
    counters.CountHandlerException();
    if (exceptionKinds.First(where + " " + ExceptionKind(error))) {
      Log(LogPriority::Error,
          "an exception escaped " + where + " (" + DescribeException(error) +
              "); the connection it came from is closed, later ones of this kind are only counted "
              "(uninstall_stats_handler_exceptions_total)");
    }
  }

  HeadBudget& HeadBytes() override { return headBudget; }

  void Attach(ConnectionId id, std::weak_ptr<Session> session) override {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions[id] = std::move(session);
  }

  void Detach(ConnectionId id) override {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions.erase(id);
    registry.Remove(id);
    open.store(registry.Open());
    sessionsGone.notify_all();
  }

  void EnterIdle(ConnectionId id) override {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    registry.EnterIdle(id);
  }

  bool LeaveIdle(ConnectionId id) override {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    return registry.LeaveIdle(id);
  }

  void Accept(std::size_t index) {
    tcp::acceptor& acceptor = *acceptors[index];
    net::io_context& context = *contexts[nextContext];
    nextContext = (nextContext + 1) % contexts.size();
    acceptor.async_accept(context,
                          [this, index](boost::system::error_code error, tcp::socket socket) {
                            if (error == net::error::operation_aborted || stopping.load()) return;
                            if (!error) Admit(index, std::move(socket));
                            // A failed accept (out of descriptors, say) leaves the listener as it
                            // was; the next accept may succeed once connections close.
                            Accept(index);
                          });
  }

  // Decides at accept time, before any byte is read, so the client is known by the peer's
  // address alone: a front's connections are not capped per client (they carry many clients),
  // but count in the total like any other.
  void Admit(std::size_t index, tcp::socket socket) {
    boost::system::error_code error;
    const tcp::endpoint endpoint = socket.remote_endpoint(error);
    if (error) return;  // the peer is gone already; the socket closes as it goes out of scope
    ConnectionPeer peer;
    peer.address = endpoint.address().to_string();
    peer.key = ClientNetworkKey(endpoint.address());
    peer.trustedProxy = options.trustedProxies.Contains(endpoint.address());
    ConnectionRegistry::Admission admission;
    std::shared_ptr<Session> evicted;
    {
      std::lock_guard<std::mutex> lock(sessionsMutex);
      admission = registry.Admit(peer.key, !peer.trustedProxy);
      if (admission.evicted) {
        const auto found = sessions.find(*admission.evicted);
        if (found != sessions.end()) evicted = found->second.lock();
      }
      open.store(registry.Open());
    }
    if (evicted) evicted->Evict();
    if (admission.outcome != ConnectionRegistry::Outcome::kAdmitted) {
      counters.CountRefusedConnection();
      socket.close(error);
      return;
    }
    std::shared_ptr<Session> session;
    try {
      session =
          std::make_shared<Session>(std::move(socket), *this, configs[index].routes, admission.id,
                                    std::move(peer));
    } catch (const std::bad_alloc&) {
      // No session, so no destructor to take the admitted connection off the books.
      Detach(admission.id);
      return;
    }
    session->Begin();
  }

  void Open() {
    for (const ListenerConfig& config : configs) {
      const std::string where = FormatListenAddress(config.address);
      boost::system::error_code error;
      const auto address = net::ip::make_address(config.address.host, error);
      if (error) throw ListenError("cannot listen on " + where + ": " + error.message());
      const tcp::endpoint endpoint(address, config.address.port);
      auto acceptor = std::make_unique<tcp::acceptor>(*contexts.front());
      acceptor->open(endpoint.protocol(), error);
      if (!error) acceptor->set_option(net::socket_base::reuse_address(true), error);
      // An IPv6 listener takes IPv6 only, so "[::]:80" and "0.0.0.0:80" can both be given.
      if (!error && address.is_v6()) acceptor->set_option(net::ip::v6_only(true), error);
      if (!error) acceptor->bind(endpoint, error);
      if (!error) acceptor->listen(net::socket_base::max_listen_connections, error);
      if (error) throw ListenError("cannot listen on " + where + ": " + error.message());
      const tcp::endpoint local = acceptor->local_endpoint();
      bound.push_back(ListenAddress{local.address().to_string(), local.port()});
      acceptors.push_back(std::move(acceptor));
    }
  }

  void CloseListeners() {
    for (auto& acceptor : acceptors) {
      boost::system::error_code ignored;
      acceptor->close(ignored);
    }
  }

  std::vector<std::shared_ptr<Session>> LiveSessions() {
    std::vector<std::shared_ptr<Session>> live;
    std::lock_guard<std::mutex> lock(sessionsMutex);
    for (auto& entry : sessions) {
      if (auto session = entry.second.lock()) live.push_back(std::move(session));
    }
    return live;
  }
};

HttpServer::HttpServer(ServerOptions options, std::vector<ListenerConfig> listeners,
                       EventLogger log)
    : impl_(std::make_unique<Impl>(options, std::move(listeners), std::move(log))) {}

HttpServer::~HttpServer() { Stop(std::chrono::milliseconds(0)); }

void HttpServer::Start() {
  Impl& impl = *impl_;
  try {
    impl.Open();
  } catch (...) {
    impl.CloseListeners();
    impl.acceptors.clear();
    throw;
  }
  impl.workers.emplace(std::max<std::size_t>(1, impl.options.workerThreads));
  for (std::size_t i = 0; i < impl.acceptors.size(); ++i) {
    net::post(*impl.contexts.front(), [&impl, i] { impl.Accept(i); });
  }
  for (auto& context : impl.contexts) {
    impl.threads.emplace_back([&impl, &io = *context] {
      auto work = net::make_work_guard(io);
      RunCatchingExceptions(io, [&impl](std::exception_ptr error) {
        impl.CaughtException("an io thread's handler", error);
      });
    });
  }
  impl.running = true;
}

std::vector<ListenAddress> HttpServer::BoundAddresses() const { return impl_->bound; }

void HttpServer::Stop(std::chrono::milliseconds grace) {
  Impl& impl = *impl_;
  if (!impl.running) return;
  impl.running = false;
  impl.stopping.store(true);
  net::post(*impl.contexts.front(), [&impl] { impl.CloseListeners(); });
  for (auto& session : impl.LiveSessions()) session->Shutdown();
  {
    std::unique_lock<std::mutex> lock(impl.sessionsMutex);
    impl.sessionsGone.wait_for(lock, grace, [&impl] { return impl.open.load() == 0; });
  }
  for (auto& context : impl.contexts) context->stop();
  for (std::thread& thread : impl.threads) thread.join();
  impl.threads.clear();
  impl.workers->join();
  for (auto& session : impl.LiveSessions()) session->Abandon();
}

std::size_t HttpServer::OpenConnections() const { return impl_->open.load(); }

std::size_t HttpServer::HeldHeadBytes() const { return impl_->headBudget.Held(); }

const ResponseCounters& HttpServer::Counters() const { return impl_->counters; }

}  // namespace stats
