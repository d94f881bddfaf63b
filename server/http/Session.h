#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ConnectionRegistry.h"
#include "HeadBudget.h"
#include "HttpServer.h"
#include "HttpTypes.h"
#include "RequestParser.h"
#include "ResponseCounters.h"
#include "RouteTable.h"

namespace stats {

class Session;

// What a session needs from the server that owns it. Every member is safe to call from any
// thread.
class SessionHost {
 public:
  virtual const ServerOptions& Options() const = 0;
  virtual ResponseCounters& Counters() = 0;
  virtual void RunOnWorker(std::function<void()> task) = 0;
  virtual bool Stopping() const = 0;
  virtual void Log(LogPriority priority, const std::string& line) = 0;
  // An exception caught at one of the session's barriers (a route, a guard, a streamed reply):
  // counted, and logged the first time one of its kind is caught at `where`.
  virtual void CaughtException(const std::string& where, std::exception_ptr error) = 0;
  // The connection `id` was admitted already (ConnectionRegistry); this lets the server reach its
  // session, to stop it or to close it when idle.
  virtual void Attach(ConnectionId id, std::weak_ptr<Session> session) = 0;
  // Called from the session's destructor; the server counts the connection as closed then.
  virtual void Detach(ConnectionId id) = 0;
  // The session waits for a request, with nothing of it received: it may be closed to make room.
  virtual void EnterIdle(ConnectionId id) = 0;
  // A request has begun; false when the session was chosen to be closed and must close.
  virtual bool LeaveIdle(ConnectionId id) = 0;
  virtual HeadBudget& HeadBytes() = 0;

 protected:
  ~SessionHost() = default;
};

// Who is at the other end of a connection, as known when it is accepted.
struct ConnectionPeer {
  std::string address;        // the peer's address as text ("127.0.0.1", "::1")
  std::string key;            // its client key (ClientNetworkKey), for the caps
  bool trustedProxy = false;  // a front whose forwarding headers are believed
};

// One accepted connection: reads requests one after another (keep-alive, pipelined requests in
// order), hands each to its route and writes the reply. Everything it does runs on the socket's
// executor, which must not run two of its handlers at once (a strand, or an io context run by one
// thread); it lives as long as an operation or a pending reply holds it.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(boost::asio::ip::tcp::socket socket, SessionHost& host,
          std::shared_ptr<const RouteTable> routes, ConnectionId id, ConnectionPeer peer);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Registers with the host and starts reading. Called once, right after construction.
  void Begin();

  // From any thread: a connection waiting for a request is closed at once; one answering a
  // request writes its reply and is closed after it.
  void Shutdown();

  // From any thread, for a session the registry chose to close: closes it if it still waits
  // for a request (LeaveIdle keeps it from serving one it has begun meanwhile).
  void Evict();

  // After the server's threads have stopped: lets go of the reference that keeps a session
  // waiting for an asynchronous reply alive, so that it can be destroyed.
  void Abandon();

 private:
  void ReadRequest();
  void ReadHead();
  void ReadHeadBytes();
  void ReleaseHeadBuffer();
  void FitHeadBuffer();
  void RefuseHead();
  void OnHead(boost::beast::error_code error);
  void Route(HttpRequest request, bool hasBody);
  void Dispatch(HttpRequest request, const stats::Route* route);
  void CallAsync(const HttpRequest& request, const stats::Route* route);
  void GuardThenCallAsync(HttpRequest request, const stats::Route* route);
  void Write(HttpResponse response);
  // `close` as Write decided it for this reply.
  void WriteStream(HttpResponse response, bool close);
  void NextChunk(std::shared_ptr<std::function<bool(std::string&)>> producer, bool close);
  void AfterWrite(boost::beast::error_code error, bool close);
  void Fail(int status);
  void Close();
  ReplyFunction MakeReply(std::shared_ptr<std::atomic<bool>> replied);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  SessionHost& host_;
  std::shared_ptr<const RouteTable> routes_;
  ConnectionId id_;
  std::string clientAddress_;
  std::string clientKey_;  // the key the connection was admitted under (ClientNetworkKey)
  bool trustedPeer_;       // the peer is a --trusted-proxy: its requests name their client
  // What the head buffer may hold of the server's budget of unfinished heads.
  HeadAllowance headAllowance_;
  // When the head being read must be whole: the head timeout from the connection's opening for
  // its first request, from a request's first byte for the later ones.
  std::chrono::steady_clock::time_point headDeadline_;

  bool first_ = true;          // no request has been answered yet on this connection
  bool busy_ = false;          // a request has been read and its reply not yet written
  bool shuttingDown_ = false;  // the server is stopping: close after the reply in flight
  bool closeAfter_ = false;    // this reply ends the connection (a body was left unread, say)
  bool closed_ = false;
  std::shared_ptr<Session> awaiting_;  // set while an asynchronous route has yet to reply
  unsigned version_ = 11;
  bool keepAlive_ = true;
  bool head_ = false;
};

}  // namespace stats
