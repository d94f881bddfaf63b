#include "WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace stats {
namespace {

// What happens in the server when the last reference to the route table goes with a reply that
// a dashboard task held: the queue is destroyed on one of its own threads, which must not try
// to join itself (std::terminate with "Resource deadlock avoided").
TEST(WorkQueue, MayBeDestroyedByTheLastTaskThatHoldsIt) {
  auto queue = std::make_shared<WorkQueue>(2, 4);
  std::promise<void> released;
  auto done = released.get_future();
  // Lets go of the queue when the task that holds it is destroyed, on the queue's own thread.
  struct Owner {
    Owner(std::shared_ptr<WorkQueue> held, std::promise<void>& signal)
        : queue(std::move(held)), released(signal) {}
    ~Owner() {
      queue.reset();
      released.set_value();
    }
    std::shared_ptr<WorkQueue> queue;
    std::promise<void>& released;
  };
  auto owner = std::make_shared<Owner>(queue, released);
  ASSERT_TRUE(queue->TryPost([owner] {}));
  owner.reset();
  queue.reset();  // the task's copy of the owner is now the queue's last owner
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the task that held the queue last was not destroyed";
}

TEST(WorkQueue, RefusesPastItsWaitingPlacesAndRunsWhatItTook) {
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> ran{0};
  {
    WorkQueue queue(1, 2);
    ASSERT_TRUE(queue.TryPost([open, &ran] {
      open.wait();
      ++ran;
    }));
    // The first may not have left the queue yet: until it has, it takes one waiting place.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int taken = 0;
    while (taken < 2 && std::chrono::steady_clock::now() < deadline) {
      if (queue.TryPost([&ran] { ++ran; })) {
        ++taken;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    ASSERT_EQ(taken, 2);
    EXPECT_FALSE(queue.TryPost([&ran] { ++ran; }));
    gate.set_value();
    while (ran.load() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(ran.load(), 3);
}

}  // namespace
}  // namespace stats
