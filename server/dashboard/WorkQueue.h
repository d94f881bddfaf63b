#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stats {

// Threads of their own for the dashboard's reads, with a bounded queue in front of them: the
// page, the API and the exports wait here, never in the server's worker pool, so that however
// many of them are asked for at once, /health, ingest and /metrics are not held up; and a full
// queue refuses at once instead of growing. Thread-safe.
class WorkQueue {
 public:
  // `threads` run tasks (at least one); at most `waiting` tasks wait for a thread.
  WorkQueue(std::size_t threads, std::size_t waiting);
  // Lets the running tasks finish and drops the waiting ones (a dropped task is destroyed
  // without running), then joins the threads.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues `task`; false, without taking it, when `waiting` tasks wait already.
  bool TryPost(std::function<void()> task);

 private:
  void Run();

  std::size_t waitingLimit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace stats
