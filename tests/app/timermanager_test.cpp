/*
 * Tests timers that fire on a manager's own thread while their synchronized procedures run on the
 * main thread. In each pass a due timer first has its OnSynchronizeTimer run through the
 * main-thread queue and then its OnTimer called on the timer thread. The test's thread plays the
 * main thread, so it has to pump that queue, or the timer thread stays stuck waiting. The cases
 * cover periods, exceptions, and timers changed or destroyed in the middle of a pass.
 */
#include "app/timermanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/exceptionhandler.h"
#include "platform/mainthreadqueue.h"
#include "support/fixtures.h"

namespace vf {
namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Fire times of a timer, written on the timer thread.
struct TFireLog {
  std::mutex fLock;
  std::vector<TClock::time_point> fTimes;
  void Add() {
    std::lock_guard<std::mutex> guard(fLock);
    fTimes.push_back(TClock::now());
  }
  // Returns a copy taken under the lock, so the caller can go through it while the timer keeps
  // firing.
  std::vector<TClock::time_point> Times() {
    std::lock_guard<std::mutex> guard(fLock);
    return fTimes;
  }
  size_t Count() { return Times().size(); }
};

long long Ms(TClock::duration aDuration) { return std::chrono::duration_cast<milliseconds>(aDuration).count(); }

class TimerManager : public ::testing::Test {
protected:
  void SetUp() override {
    // Points the state directory at the scratch folder, so state files don't land in the user's
    // own.
    setenv("XDG_STATE_HOME", fState.fPath.c_str(), 1);
    // Must come before the manager starts, since its thread hands procedures to the thread named
    // here.
    TMainThreadQueue::SetMainThread();
    TTimerManager::CreateInstance();
  }
  void TearDown() override { TTimerManager::FreeInstance(); }

  // Runs the main thread's queue for aTime.
  static void Pump(milliseconds aTime) {
    // The condition is never met, so this serves the queue for the whole of aTime.
    TMainThreadQueue::WaitUntil([] { return false; }, aTime);
  }
  template <class P>
  static bool PumpUntil(P aDone, milliseconds aTimeout) {
    const auto end = TClock::now() + aTimeout;
    while (!aDone()) {
      if (TClock::now() >= end) return false;
      // Pumps in slices of 5 ms, so a condition set on the timer thread is noticed soon without a
      // signal.
      Pump(milliseconds(5));
    }
    return true;
  }

  test::TScratch fState{"timer-state"};
};

TEST_F(TimerManager, PeriodsRunFromTheIntervalToFiftyMillisecondsMoreAndZeroFiresEveryPass) {
  TFireLog second, everyPass;
  TThreadedTimer slow, fast;
  slow.SetOnTimer([&](TThreadedTimer&) { second.Add(); });
  fast.SetInterval(0);
  fast.SetOnTimer([&](TThreadedTimer&) { everyPass.Add(); });
  const auto start = TClock::now();
  slow.SetEnabled(true);
  fast.SetEnabled(true);
  // Three periods of the slow timer; the limit leaves room for a loaded machine.
  const bool fired = PumpUntil([&] { return second.Count() >= 3; }, milliseconds(3700));
  slow.SetEnabled(false);
  fast.SetEnabled(false);
  const long long elapsed = Ms(TClock::now() - start);
  ASSERT_TRUE(fired);

  const auto times = second.Times();
  // The slow timer is switched off as soon as the third firing is seen, well before a fourth is
  // due.
  ASSERT_EQ(times.size(), 3u);
  // Allowance above the 50 ms resolution: the pass's wake-up on a busy machine,
  // where the test runs beside the rest of the suite.
  constexpr long long kSlack = 100;
  // The slow timer never had an interval set, so this also pins the default of 1000 ms.
  EXPECT_GE(Ms(times[0] - start), 1000);
  EXPECT_LE(Ms(times[0] - start), 1050 + kSlack);
  for (size_t i = 1; i < times.size(); ++i) {
    // Ms cuts off fractions, so a gap a little under 1000 ms reads as 999; hence the allowance of
    // one.
    EXPECT_GE(Ms(times[i] - times[i - 1]), 1000 - 1) << i;
    EXPECT_LE(Ms(times[i] - times[i - 1]), 1050 + kSlack) << i;
  }
  const auto passes = everyPass.Times();
  // Passes are about 50 ms apart, with up to 25 ms more allowed on average. For 3100 ms elapsed,
  // that means at least 3100 / 75 = 41 and at most 3100 / 50 + 1 = 63.
  EXPECT_GE(static_cast<long long>(passes.size()), elapsed / (50 + 25));
  EXPECT_LE(static_cast<long long>(passes.size()), elapsed / 50 + 1);
  for (size_t i = 1; i < passes.size(); ++i) EXPECT_GE(Ms(passes[i] - passes[i - 1]), 49) << i;
}

TEST_F(TimerManager, SettingOnTimerRestartsThePeriod) {
  TFireLog log;
  TThreadedTimer timer;
  timer.SetInterval(400);
  timer.SetOnTimer([&](TThreadedTimer&) { log.Add(); });
  timer.SetEnabled(true);
  Pump(milliseconds(300));
  ASSERT_EQ(log.Count(), 0u);
  const auto restart = TClock::now();
  // Set 300 ms into a period of 400. Without a restart the timer would fire about 100 ms from
  // here, so the lower bound of 400 below tells the two apart.
  timer.SetOnTimer([&](TThreadedTimer&) { log.Add(); });
  ASSERT_TRUE(PumpUntil([&] { return log.Count() > 0; }, milliseconds(2000)));
  const auto first = log.Times().front();
  EXPECT_GE(Ms(first - restart), 400);
  EXPECT_LE(Ms(first - restart), 450 + 100);
}

TEST_F(TimerManager, ARaisingMainThreadProcedureRemovesOnlyItsTimer) {
  // The count is shared by the whole process, so only its growth is compared.
  const uint32_t errorsBefore = TExceptionHandler::ErrorCount();
  int raised = 0;
  TFireLog skipped, other;
  TThreadedTimer failing, healthy;
  failing.SetInterval(0);
  // Runs inside PumpUntil on the test's own thread, which is why a plain int is enough for the
  // counter.
  failing.SetOnSynchronizeTimer([&] {
    ++raised;
    throw std::runtime_error("main-thread trouble");
  });
  failing.SetOnTimer([&](TThreadedTimer&) { skipped.Add(); });
  healthy.SetInterval(0);
  healthy.SetOnTimer([&](TThreadedTimer&) { other.Add(); });
  failing.SetEnabled(true);
  healthy.SetEnabled(true);
  // Five passes of the healthy timer: 250 ms on a quiet machine.
  ASSERT_TRUE(PumpUntil([&] { return other.Count() >= 5; }, milliseconds(3000)));

  EXPECT_EQ(raised, 1);
  // The exception ends this timer's turn before its OnTimer. The manager drops it from its list
  // but leaves Enabled as it was.
  EXPECT_EQ(skipped.Count(), 0u);
  EXPECT_FALSE(TTimerManager::IsListed(failing));
  EXPECT_TRUE(failing.Enabled());
  EXPECT_GE(other.Count(), 5u);
  EXPECT_EQ(TExceptionHandler::ErrorCount(), errorsBefore + 1);

  // Setting a property registers it again.
  failing.SetOnSynchronizeTimer([&] { ++raised; });
  EXPECT_TRUE(TTimerManager::IsListed(failing));
  ASSERT_TRUE(PumpUntil([&] { return raised > 1; }, milliseconds(1000)));
  healthy.SetEnabled(false);
  failing.SetEnabled(false);
}

TEST_F(TimerManager, AnOnTimerExceptionIsStoredAndTheTimerGoesOn) {
  const uint32_t errorsBefore = TExceptionHandler::ErrorCount();
  TFireLog log;
  TThreadedTimer timer;
  timer.SetInterval(0);
  timer.SetOnTimer([&](TThreadedTimer&) {
    // Logged before the throw, so each failed call still counts and three entries prove that the
    // timer was kept.
    log.Add();
    throw std::runtime_error("timer trouble");
  });
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return log.Count() >= 3; }, milliseconds(2000)));
  timer.SetEnabled(false);
  EXPECT_TRUE(TTimerManager::Exists());
  // At least three, because another firing can slip in before the timer is switched off.
  EXPECT_GE(TExceptionHandler::ErrorCount(), errorsBefore + 3);
  bool stored = false;
  for (const std::string& line : TExceptionHandler::ReportLines(TReportSource::rsStoredException, "probe"))
    if (line.find("TSubThread.Execute Exception") != std::string::npos &&
        line.find("runtime_error: timer trouble") != std::string::npos)
      stored = true;
  EXPECT_TRUE(stored);
}

TEST_F(TimerManager, TimersChangeOnTheMainThreadWhileAProcedureWaitsForIt) {
  TFireLog late, inner;
  int synchronized = 0;
  TThreadedTimer waiting, enabledMeanwhile, enabledInside;
  enabledMeanwhile.SetInterval(0);
  enabledMeanwhile.SetOnTimer([&](TThreadedTimer&) { late.Add(); });
  enabledInside.SetInterval(0);
  enabledInside.SetOnTimer([&](TThreadedTimer&) { inner.Add(); });
  waiting.SetInterval(0);
  waiting.SetOnSynchronizeTimer([&] {
    ++synchronized;
    // From its own main-thread procedure: off with this one, on with another.
    waiting.SetEnabled(false);
    enabledInside.SetEnabled(true);
  });
  waiting.SetEnabled(true);
  // Not pumping: the timer thread now waits for the main thread.
  std::this_thread::sleep_for(milliseconds(200));
  enabledMeanwhile.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return late.Count() >= 2 && inner.Count() >= 2; }, milliseconds(2000)));
  EXPECT_EQ(synchronized, 1);
  EXPECT_FALSE(TTimerManager::IsListed(waiting));
  enabledMeanwhile.SetEnabled(false);
  enabledInside.SetEnabled(false);
}

TEST_F(TimerManager, ATimerDestroyedWhileItFiresIsWaitedForAndNeverCalledAgain) {
  std::atomic<int> inside{0}, calls{0};
  auto timer = std::make_unique<TThreadedTimer>();
  timer->SetInterval(0);
  timer->SetOnTimer([&](TThreadedTimer&) {
    ++inside;
    ++calls;
    std::this_thread::sleep_for(milliseconds(100));
    --inside;
  });
  timer->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return inside.load() == 1; }, milliseconds(1000)));
  // The destructor must wait for the running OnTimer, which sleeps 100 ms; otherwise the counter
  // below would still be 1.
  timer.reset();
  EXPECT_EQ(inside.load(), 0);
  const int after = calls.load();
  Pump(milliseconds(200));
  EXPECT_EQ(calls.load(), after);

  // Destroyed by its own main-thread procedure: its OnTimer is not called.
  auto self = std::make_unique<TThreadedTimer>();
  bool destroyed = false;
  self->SetInterval(0);
  self->SetOnTimer([&](TThreadedTimer&) { ++calls; });
  self->SetOnSynchronizeTimer([&] {
    // Here the timer thread is waiting for this very procedure, so the destructor can't wait for
    // the firing to end without blocking both threads.
    self.reset();
    destroyed = true;
  });
  const int before = calls.load();
  self->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return destroyed; }, milliseconds(1000)));
  // Gives about three passes in which a wrong call to OnTimer would show up in the count.
  Pump(milliseconds(150));
  EXPECT_EQ(calls.load(), before);
}

// Uses no fixture, so the test starts without a manager and leaves creating and freeing it to the
// unit initializer.
TEST(TimerManagerLifetime, TheUnitInitializerStartsAndStopsTheManager) {
  TMainThreadQueue::SetMainThread();
  TUnitInitializer::ResetForTesting();
  ASSERT_FALSE(TTimerManager::Exists());
  TThreadedTimer timer;
  timer.SetEnabled(true);  // no manager: nothing to register with
  EXPECT_FALSE(TTimerManager::IsListed(timer));
  // Registration has to be closed by RegisterDone before Initialize runs the registered units.
  TimerManagerInitializer(TInitializerEvent::ieRegister);
  TUnitInitializer::RegisterDone();
  TUnitInitializer::Initialize();
  EXPECT_TRUE(TTimerManager::Exists());
  // The timer was enabled earlier without effect; setting a property now that a manager exists
  // gets it listed.
  timer.SetOnTimer([](TThreadedTimer&) {});
  EXPECT_TRUE(TTimerManager::IsListed(timer));
  // The timer is still enabled and listed at this point, so the manager has to stop with a timer
  // left in it.
  TUnitInitializer::Finalize();
  EXPECT_FALSE(TTimerManager::Exists());
  TUnitInitializer::ResetForTesting();
}

}  // namespace
}  // namespace vf
