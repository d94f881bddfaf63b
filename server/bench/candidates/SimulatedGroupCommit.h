#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stats::bench {

// Stands in for the server's group commit writer when two HTTP libraries are compared: one thread
// takes every completion waiting at that moment, sleeps for the time of one fsync, then runs them
// all, as the real writer does after one transaction has committed. Submit may be called from any
// thread; the completions run on the writer thread. The destructor runs what is still queued.
class SimulatedGroupCommit {
 public:
  explicit SimulatedGroupCommit(std::chrono::microseconds fsyncTime) : fsyncTime_(fsyncTime) {
    thread_ = std::thread([this] { Run(); });
  }
  ~SimulatedGroupCommit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  SimulatedGroupCommit(const SimulatedGroupCommit&) = delete;
  SimulatedGroupCommit& operator=(const SimulatedGroupCommit&) = delete;

  void Submit(std::function<void()> done) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(std::move(done));
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::vector<std::function<void()>> batch;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        batch.swap(waiting_);
      }
      std::this_thread::sleep_for(fsyncTime_);
      for (auto& done : batch) done();
      batch.clear();
    }
  }

  const std::chrono::microseconds fsyncTime_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace stats::bench
