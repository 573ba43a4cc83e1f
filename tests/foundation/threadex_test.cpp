/*
 * Tests the life of worker threads: start, pause, termination, waiting, and calls handed to the
 * main thread. Two small workers serve as subjects, one counting loops and one running a given
 * function. The main test thread takes part, since its WaitFor also runs the methods that workers
 * synchronize. Locals captured by a worker are declared before it, so the worker is destroyed, and
 * its thread ended, while they still exist.
 */
#include "foundation/threadex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/threadlist.h"
#include "platform/mainthreadqueue.h"

namespace vf {
namespace {

using namespace std::chrono_literals;

// A worker that counts its loops until it is told to stop.
class TCountingWorker : public TThreadEx {
public:
  using TThreadEx::TThreadEx;
  // The wait has to happen in this destructor: by the time the base destructor runs, fLoops is
  // gone and Execute no longer resolves to this class.
  ~TCountingWorker() override { TerminateAndWait(); }
  std::atomic<int> fLoops{0};

protected:
  void Execute() override {
    // A pause takes effect here, since CheckTerminated blocks while the worker is paused. A loop
    // already past this line still finishes.
    while (!CheckTerminated()) {
      ++fLoops;
      std::this_thread::sleep_for(1ms);
    }
  }
};

// A worker whose body is a function.
class TLambdaWorker : public TThreadEx {
public:
  TLambdaWorker(std::function<void(TLambdaWorker&)> aBody, bool aSuspended = false)
      : TThreadEx("TLambdaWorker", aSuspended), fBody(std::move(aBody)) {}
  ~TLambdaWorker() override { TerminateAndWait(); }

protected:
  void Execute() override { fBody(*this); }

private:
  std::function<void(TLambdaWorker&)> fBody;
};

// Polls for at least two seconds before giving up. The condition is evaluated once more for the
// result, so it must stay true once met and have no side effects.
bool Eventually(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 2000 && !aCondition(); ++i) std::this_thread::sleep_for(1ms);
  return aCondition();
}

TEST(ThreadEx, APausedWorkerRunsOnlyAfterStartAndBlocksWhilePaused) {
  auto w = TThreadEx::New<TCountingWorker>(true);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(w->Running());
  EXPECT_EQ(w->fLoops.load(), 0);
  w->Start();
  ASSERT_TRUE(Eventually([&] { return w->fLoops.load() > 0; }));
  w->Pause();
  std::this_thread::sleep_for(10ms);
  const int paused = w->fLoops.load();
  std::this_thread::sleep_for(30ms);
  // One more loop is tolerated for a worker that was already past its check. The wait after Resume
  // asks for more than paused + 2, which that leftover loop cannot reach.
  EXPECT_LE(w->fLoops.load(), paused + 1);
  w->Resume();
  EXPECT_TRUE(Eventually([&] { return w->fLoops.load() > paused + 2; }));
  w->Terminate();
  EXPECT_TRUE(w->WaitFor());
  EXPECT_TRUE(w->Finished());
}

TEST(ThreadEx, TerminateWakesAPausedWorkerAndASecondTerminateChangesNothing) {
  auto w = TThreadEx::New<TCountingWorker>(true);
  w->Terminate();
  w->Terminate();
  EXPECT_TRUE(w->WaitFor(5000));
  // The stop request is already set when the worker wakes, so its first check ends the loop before
  // anything is counted.
  EXPECT_EQ(w->fLoops.load(), 0);
  EXPECT_TRUE(w->CheckTerminated());
}

TEST(ThreadEx, WaitForZeroOnTheMainThreadGivesUpAfterOneSlice) {
  auto w = TThreadEx::New<TCountingWorker>(false);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(w->WaitFor(0));
  // Even a timeout of zero costs the main thread one wait of at least 100 ms. The worker is still
  // looping then, so the result is false, and its destructor ends it.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

TEST(ThreadEx, AWorkerThatSynchronizesWhileTheMainThreadWaitsDoesNotDeadlock) {
  std::thread::id ranOn;
  bool blockedWhileWaiting = false;
  auto w = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker&) {
    for (int i = 0; i < 3; ++i)
      TThreadEx::Synchronize("Touch", [&] {
        ranOn = std::this_thread::get_id();
        // The method runs on the main thread while the worker waits for it, so the thread list
        // read here must show the worker as blocked.
        for (std::string line : [] {
               std::vector<std::string> l;
               TThreadList::Output(l);
               return l;
             }())
          if (line.find("TLambdaWorker") != std::string::npos && line.find(" - Blocked (since ") != std::string::npos &&
              line.find("Synchronizing...") != std::string::npos)
            blockedWhileWaiting = true;
      });
  });
  EXPECT_TRUE(w->WaitFor(10000));
  EXPECT_TRUE(w->Finished());
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(blockedWhileWaiting);
}

TEST(ThreadEx, ExceptionsOfASynchronizedMethodComeBackNamed) {
  std::string named, unnamed;
  auto w = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker&) {
    try {
      TThreadEx::Synchronize("Refresh", [] { throw Exception("X"); });
    } catch (const ESynchronizedException& e) {
      named = e.what();
    }
    try {
      TThreadEx::Synchronize("", [] { throw Exception("Y"); });
    } catch (const ESynchronizedException& e) {
      unnamed = e.what();
    }
  });
  EXPECT_TRUE(w->WaitFor(10000));
  EXPECT_EQ(named, "Synchronize (Refresh) raised an exception: X");
  // Without a name the message identifies the method by a hexadecimal value, so just the start and
  // the end of the text are compared.
  EXPECT_EQ(unnamed.rfind("Synchronize (0x", 0), 0u) << unnamed;
  EXPECT_NE(unnamed.find(") raised an exception: Y"), std::string::npos);
}

TEST(ThreadEx, TheFinishedFlagIsSetBeforeTheEndIsSignalled) {
  // Repeated because a wrong order of flag and signal would show up only in some runs.
  for (int i = 0; i < 20; ++i) {
    auto w = TThreadEx::New<TLambdaWorker>([](TLambdaWorker&) {});
    std::thread waiter([&] {
      ASSERT_TRUE(w->WaitFor(10000));
      EXPECT_TRUE(w->Finished());
    });
    waiter.join();
  }
}

TEST(ThreadEx, AnExceptionEndsTheBodyWithoutFinishing) {
  auto w = TThreadEx::New<TLambdaWorker>([](TLambdaWorker&) { throw Exception("broken"); });
  // WaitFor reports that the thread ended, Finished that the body ran to its end; an exception
  // separates the two.
  EXPECT_TRUE(w->WaitFor(10000));
  EXPECT_FALSE(w->Finished());
  // Fatal, because rethrowing a null exception pointer is undefined behaviour.
  ASSERT_TRUE(w->FatalException());
  EXPECT_THROW(std::rethrow_exception(w->FatalException()), Exception);
}

TEST(ThreadEx, TheRegistryFollowsTheWorkersLife) {
  auto w = TThreadEx::New<TCountingWorker>("Counter", false);
  ASSERT_TRUE(Eventually([&] { return w->fLoops.load() > 0; }));
  auto line = [&] {
    std::vector<std::string> lines;
    TThreadList::Output(lines);
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)  // the newest entry of this name
      if (l->find(w->Name()) != std::string::npos) return *l;
    return std::string();
  };
  EXPECT_NE(line().find(" - Running (since "), std::string::npos) << line();
  EXPECT_EQ(w->Name().rfind("Counter.@", 0), 0u);
  w->Terminate();
  w->WaitFor();
  // The entry outlives the running thread and gathers its states, so the end state and the
  // termination message are found on the same line.
  EXPECT_NE(line().find(" - Terminated (since "), std::string::npos) << line();
  EXPECT_NE(line().find("You have been Terminated"), std::string::npos) << line();
}

TEST(ThreadEx, DestroyingARunningWorkerTerminatesItFirst) {
  std::atomic<bool> started{false}, ended{false};
  auto w = TThreadEx::New<TLambdaWorker>([&](TLambdaWorker& aSelf) {
    started = true;
    while (!aSelf.CheckTerminated()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // the destructor waits for the body to end
    ended = true;
  });
  ASSERT_TRUE(Eventually([&] { return started.load(); }));
  // Reset may return only after the body has ended. The 20 ms sleep in the body gives a destructor
  // that does not wait time to return early and be caught by the next check.
  w.reset();
  EXPECT_TRUE(ended.load());
}

}  // namespace
}  // namespace vf
