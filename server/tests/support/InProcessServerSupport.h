#pragma once

// What the in-process tests of the HTTP front end share: a plain-text reply for their routes, the
// replies an asynchronous route leaves to the test, and the server's log kept for the test.
// Header-only: each user links stats_http already.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HttpTypes.h"
#include "LogPriority.h"

namespace stats::testing {

inline HttpResponse Text(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "text/plain");
  response.body = std::move(body);
  return response;
}

// An asynchronous route whose replies the test gives by hand, to hold a request in flight.
struct HeldReplies {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<ReplyFunction> replies;

  void Add(ReplyFunction reply) {
    std::lock_guard<std::mutex> lock(mutex);
    replies.push_back(std::move(reply));
    arrived.notify_all();
  }
  bool WaitFor(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, bound, [&] { return replies.size() >= count; });
  }
  // Gives the request held `index`-th its reply.
  void Reply(std::size_t index, HttpResponse response) {
    ReplyFunction reply;
    {
      std::lock_guard<std::mutex> lock(mutex);
      reply = replies.at(index);
    }
    reply(std::move(response));
  }
};

// The lines an HttpServer logs, kept for the test: pass Sink() to the server.
class LogLines {
 public:
  EventLogger Sink() {
    return [this](LogPriority, const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    };
  }
  // How many lines contain `text`.
  int Count(const std::string& text) const {
    return CountWhere(
        [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  // How many lines begin with `text`.
  int CountBeginningWith(const std::string& text) const {
    return CountWhere([&](const std::string& line) { return line.rfind(text, 0) == 0; });
  }

 private:
  int CountWhere(const std::function<bool(const std::string&)>& holds) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (const std::string& line : lines_) count += holds(line) ? 1 : 0;
    return count;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace stats::testing
