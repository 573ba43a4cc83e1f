/*
 * Runs the main thread queue with the test's own thread as the main thread and short-lived threads
 * as the other side. Posted tasks wait until the main thread drains them, while Send returns only
 * after its task ran. The queue is static, so state would carry over between tests without the
 * reset in the fixture.
 */
#include "platform/mainthreadqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vf {
namespace {

class MainThreadQueue : public ::testing::Test {
protected:
  void SetUp() override { TMainThreadQueue::ResetForTesting(); }
};

TEST_F(MainThreadQueue, PostedTasksRunInOrderOnTheMainThread) {
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) TMainThreadQueue::Post([&order, i] { order.push_back(i); });
  });
  poster.join();
  // The join proves that all three posts are done, yet none has run.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(TMainThreadQueue::ProcessPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(MainThreadQueue, SendBlocksUntilTheMainThreadRanItAndPassesErrorsBack) {
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  std::string error;
  std::thread worker([&] {
    TMainThreadQueue::Send([&] { ranOn = std::this_thread::get_id(); });
    try {
      TMainThreadQueue::Send([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    done = true;
    // Setting the flag posts nothing, so without this the waiting thread might not look at it
    // again before its timeout.
    TMainThreadQueue::Wake();
  });
  // Waiting also runs the sent tasks. Joining the worker first would deadlock, as it blocks in
  // Send until this thread serves it.
  EXPECT_TRUE(TMainThreadQueue::WaitUntil([&] { return done.load(); }, std::chrono::seconds(10)));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(error, "boom");
}

TEST_F(MainThreadQueue, SendOnTheMainThreadRunsAtOnce) {
  int ran = 0;
  TMainThreadQueue::Send([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  // The task ran directly and was not queued as well.
  EXPECT_EQ(TMainThreadQueue::ProcessPending(), 0u);
}

TEST_F(MainThreadQueue, WaitUntilTimesOutWhenNothingHappens) {
  EXPECT_FALSE(TMainThreadQueue::WaitUntil([] { return false; }, std::chrono::milliseconds(20)));
}

TEST_F(MainThreadQueue, DrainingOutsideTheMainThreadIsRefused) {
  std::thread other([] { EXPECT_THROW(TMainThreadQueue::ProcessPending(), std::logic_error); });
  other.join();
}

TEST_F(MainThreadQueue, TheWakeHandlerHearsEveryPost) {
  std::atomic<int> wakes{0};
  TMainThreadQueue::SetWakeHandler([&] { ++wakes; });
  TMainThreadQueue::Post([] {});
  TMainThreadQueue::Post([] {});
  EXPECT_EQ(wakes.load(), 2);
  TMainThreadQueue::ProcessPending();
}

}  // namespace
}  // namespace vf
