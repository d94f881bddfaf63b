#include "WorkQueue.h"

#include <algorithm>
#include <utility>

namespace stats {

WorkQueue::WorkQueue(std::size_t threads, std::size_t waiting)
    : state_(std::make_shared<State>()) {
  state_->waitingLimit = waiting;
  for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) {
    threads_.emplace_back([state = state_] { Run(state); });
  }
}

WorkQueue::~WorkQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->tasks);
  }
  state_->wake.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

bool WorkQueue::TryPost(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping || state_->tasks.size() >= state_->waitingLimit) return false;
    state_->tasks.push_back(std::move(task));
  }
  state_->wake.notify_one();
  return true;
}

void WorkQueue::Run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
    if (state->stopping) return;
    std::function<void()> task = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    // A task catches what it throws itself (it must reply either way); one that does not ends
    // here rather than taking the thread, and the queue with it, down.
    try {
      task();
    } catch (...) {
    }
    // May destroy the queue itself (see the header); only `state` is touched after this.
    task = nullptr;
    lock.lock();
  }
}

}  // namespace stats
