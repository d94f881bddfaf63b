#pragma once

#include <boost/asio/io_context.hpp>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace stats {

// The type and text of a caught exception, for a log line: "std::length_error: field value too
// large"; "unknown exception" for one that is not a std::exception.
std::string DescribeException(std::exception_ptr error);

// The exception's type as its kind ("std::length_error").
std::string ExceptionKind(std::exception_ptr error);

// Runs `io` until it is stopped or runs out of work. An exception that escapes one of its
// handlers is handed to `caught` and the loop goes on with the next handler: the handler that
// threw is gone, and with it what it held (a connection's last reference, which closes it), while
// every other connection on the thread goes on being served.
void RunCatchingExceptions(boost::asio::io_context& io,
                           const std::function<void(std::exception_ptr)>& caught);

// Which kinds of exception have been logged, so that each is logged once however often it comes
// (a client that can trigger one cannot flood the log with it). Safe from any thread.
class ExceptionKinds {
 public:
  // True the first time `kind` is given.
  bool First(const std::string& kind);

 private:
  std::mutex mutex_;
  std::set<std::string> seen_;
};

}  // namespace stats
