// A minimal ingest server on Boost.Beast over a multi-threaded Asio io_context, for comparing
// HTTP libraries under load: every GET of /stat/uninstall.php gets 200 "OK\r\n", keep-alive as the
// client asks. With --commit the reply waits for a simulated group commit.

#include <CLI/CLI.hpp>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedGroupCommit.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Request = http::request<http::empty_body>;
using Response = http::response<http::string_body>;

// One connection: reads a request, answers it (at once or after the simulated commit), and reads
// the next while the client keeps the connection alive. Every handler runs on the connection's
// strand, so the completion posted from the writer thread never races a read.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // A null commit means that no reply waits for a commit. The stream keeps the executor the socket
  // was accepted with, which is the strand made in Accept.
  Session(tcp::socket socket, stats::bench::SimulatedGroupCommit* commit)
      : stream_(std::move(socket)), commit_(commit) {}

  void Start() {
    // The accept handler does not run on this connection's strand, so the first read is moved
    // there. shared_from_this needs an owning shared_ptr, so this cannot be done in the
    // constructor.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

 private:
  void Read() {
    // Beast wants an empty message for each read. buffer_ is kept, because it may already hold the
    // start of the client's next request.
    request_ = {};
    http::async_read(stream_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       // A client that closes between two requests also ends up here, as end of
                       // stream.
                       if (error) return self->Close();
                       self->Answer();
                     });
  }

  void Answer() {
    // On the heap, because async_write only refers to the message and the commit path uses it
    // after this function has returned.
    auto response = std::make_shared<Response>();
    response->version(request_.version());
    response->keep_alive(request_.keep_alive());
    const auto target = request_.target();
    // The query is cut off before comparing: "/stat/uninstall.php?a=b" has its '?' at 19, which
    // leaves the path. Without a '?', find gives npos and substr keeps the whole target.
    const bool ingest = request_.method() == http::verb::get &&
                        target.substr(0, target.find('?')) == "/stat/uninstall.php";
    if (ingest) {
      response->result(http::status::ok);
      response->set(http::field::content_type, "text/plain");
      response->body() = "OK\r\n";
    } else {
      response->result(http::status::not_found);
    }
    // Sets Content-Length from the body (4 for the OK, 0 for the 404), so it must come after the
    // body is set; a keep-alive client finds the end of the reply by it.
    response->prepare_payload();
    if (commit_ != nullptr && ingest) {
      // No read or write is pending during the commit, so the captured self is what keeps the
      // session alive.
      commit_->Submit([self = shared_from_this(), response] {
        asio::post(self->stream_.get_executor(), [self, response] { self->Write(response); });
      });
    } else {
      Write(response);
    }
  }

  void Write(std::shared_ptr<Response> response) {
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                        // The next read starts only after the reply is written, so a connection
                        // has one request in work at a time and replies keep their order.
                        if (error || !response->keep_alive()) return self->Close();
                        self->Read();
                      });
  }

  void Close() {
    beast::error_code ignored;
    // Ends only the sending side; the socket itself closes when the last handler lets go of the
    // session.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  Request request_;
  stats::bench::SimulatedGroupCommit* commit_;
};

// Takes one connection and then arms itself again. The handler keeps references to acceptor and
// io, so both must outlive the accept loop.
void Accept(tcp::acceptor& acceptor, asio::io_context& io,
            stats::bench::SimulatedGroupCommit* commit) {
  acceptor.async_accept(asio::make_strand(io),
                        [&acceptor, &io, commit](beast::error_code error, tcp::socket socket) {
                          if (!error) std::make_shared<Session>(std::move(socket), commit)->Start();
                          // A failed accept does not end the loop; a closed acceptor does.
                          if (acceptor.is_open()) Accept(acceptor, io, commit);
                        });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Minimal Boost.Beast ingest server for comparing HTTP libraries"};
  unsigned short port = 18080;
  // hardware_concurrency may return 0 when the number is unknown.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  bool commit = false;
  int fsyncMicros = 200;
  app.add_option("--port", port, "Loopback port to listen on")->capture_default_str();
  app.add_option("--threads", threads, "io_context threads")->capture_default_str();
  app.add_flag("--commit", commit, "Answer only after a simulated group commit");
  app.add_option("--fsync-us", fsyncMicros, "Simulated fsync time of one commit, microseconds")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  asio::io_context io(static_cast<int>(threads));
  // Declared after io and so destroyed before it: the context that the commit callbacks post to
  // outlives the writer.
  std::optional<stats::bench::SimulatedGroupCommit> writer;
  if (commit) writer.emplace(std::chrono::microseconds(fsyncMicros));

  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), port});
  Accept(acceptor, io, writer ? &*writer : nullptr);

  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](beast::error_code, int) {
    acceptor.close();
    // Makes run return in every thread without waiting for open connections to finish.
    io.stop();
  });

  std::vector<std::thread> pool;
  // Counts from 1 because the main thread runs the context too: 4 threads are 3 here and main.
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& thread : pool) thread.join();
  return 0;
}
