#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace stats {

// Threads of their own for the dashboard's reads, with a bounded queue in front of them: the
// page, the API and the exports wait here, never in the server's worker pool, so that however
// many of them are asked for at once, /health, ingest and /metrics are not held up; and a full
// queue refuses at once instead of growing. Thread-safe.
//
// The queue may be destroyed on one of its own threads: a task holds the reply of a connection,
// which holds the route table, which holds the queue, so the last owner can let go while a task
// is being destroyed there. That thread is then detached instead of joined, and ends by itself
// right after; what it still touches lives in a state that it shares.
class WorkQueue {
 public:
  // `threads` run tasks (at least one); at most `waiting` tasks wait for a thread.
  WorkQueue(std::size_t threads, std::size_t waiting);
  // Lets the running tasks finish and drops the waiting ones (a dropped task is destroyed
  // without running), then joins the threads (but the calling one, when it is one of them).
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues `task`; false, without taking it, when `waiting` tasks wait already.
  bool TryPost(std::function<void()> task);

 private:
  struct State {
    std::size_t waitingLimit = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace stats
