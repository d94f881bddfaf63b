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
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "ExceptionBarrier.h"
#include "RequestLimits.h"
#include "Session.h"

namespace stats {

namespace net = boost::asio;
using tcp = net::ip::tcp;

struct HttpServer::Impl final : SessionHost {
  ServerOptions options;
  std::vector<ListenerConfig> configs;
  LogFunction log;
  ResponseCounters counters;
  ExceptionKinds exceptionKinds;
  bool running = false;

  // Declared before the io contexts so that they outlive them: sessions still queued in one when
  // it is destroyed unregister themselves here.
  std::mutex sessionsMutex;
  std::condition_variable sessionsGone;
  std::list<std::weak_ptr<Session>> sessions;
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

  Impl(ServerOptions o, std::vector<ListenerConfig> c, LogFunction l)
      : options(o), configs(std::move(c)), log(std::move(l)) {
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
  void Log(const std::string& line) override {
    if (log) log(line);
  }

  void CaughtException(const std::string& where, std::exception_ptr error) override {
    counters.CountHandlerException();
    if (exceptionKinds.First(where + " " + ExceptionKind(error))) {
      Log("an exception escaped " + where + " (" + DescribeException(error) +
          "); the connection it came from is closed, later ones of this kind are only counted "
          "(uninstall_stats_handler_exceptions_total)");
    }
  }

  std::list<std::weak_ptr<Session>>::iterator Register(std::weak_ptr<Session> session) override {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    return sessions.insert(sessions.end(), std::move(session));
  }

  void Unregister(std::list<std::weak_ptr<Session>>::iterator position) override {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions.erase(position);
    open.fetch_sub(1);
    sessionsGone.notify_all();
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

  void Admit(std::size_t index, tcp::socket socket) {
    if (open.load() >= options.maxConnections) {
      counters.CountRefusedConnection();
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    open.fetch_add(1);
    boost::system::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    const std::string client = error ? std::string() : peer.address().to_string();
    auto session = std::make_shared<Session>(std::move(socket), *this, configs[index].routes,
                                             client, IsLoopbackHost(bound[index].host));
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
    for (auto& weak : sessions) {
      if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    return live;
  }
};

HttpServer::HttpServer(ServerOptions options, std::vector<ListenerConfig> listeners,
                       LogFunction log)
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

const ResponseCounters& HttpServer::Counters() const { return impl_->counters; }

}  // namespace stats
