/*
 * Pins down how named timers count runs, add up time and stay apart by thread. The static facade
 * is expected to return 0 and to hold no manager. The other tests therefore create their own
 * TPerformanceManagerInstance, start and pause timers on it by name, and read the outcome through
 * FindTimer.
 */
#include "foundation/performancemanager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vf {
namespace {

TEST(PerformanceManager, TheShippedFacadeMeasuresNothing) {
  TPerformanceManager::StartTimer("Export");
  EXPECT_EQ(TPerformanceManager::PauseTimer("Export"), 0);
  EXPECT_EQ(TPerformanceManager::PauseTimer("Never started"), 0);
  EXPECT_FALSE(TPerformanceManager::Assigned());
}

TEST(PerformanceManager, RunsAreCountedWithTheirLongestRun) {
  TPerformanceManagerInstance manager;
  const char* infos[] = {"first", "second", "third"};
  const int sleeps[] = {5, 2, 40};
  int64_t total = 0;
  for (int i = 0; i < 3; ++i) {
    // The arguments are formatted into the name, so "Phase %d" with 1 is the timer that PauseTimer
    // finds as "Phase 1".
    manager.StartTimer("Phase %d", {1}, infos[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(sleeps[i]));
    // PauseTimer returns the total so far, so the value kept from the last round must equal
    // TimerTotal.
    total = manager.PauseTimer("Phase 1");
  }
  const TPerformanceObject* timer = manager.FindTimer("Phase 1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Counter, 3);
  EXPECT_EQ(timer->TimerTotal, total);
  EXPECT_GE(timer->TimerMin, 2);
  EXPECT_GE(timer->TimerMax, 40);
  // Runs are numbered from 1, and the 40 ms sleep makes the third one the longest.
  EXPECT_EQ(timer->IndexMax, 3);
  EXPECT_EQ(timer->InfoMax, "third");
  EXPECT_EQ(timer->TimerStatus, TTimerStatus::tsIdle);
  EXPECT_EQ(manager.PauseTimer("Missing"), 0);
}

TEST(PerformanceManager, RestartingARunningTimerMarksItAndStopsIdle) {
  TPerformanceManagerInstance manager;
  manager.StartTimer("Shape", "");
  manager.StartTimer("Shape", "");
  EXPECT_EQ(manager.FindTimer("Shape")->TimerStatus, TTimerStatus::tsRunning);
  manager.PauseTimer("Shape");
  // Two starts and a single pause give 2, so the restarted run is counted as well.
  EXPECT_EQ(manager.FindTimer("Shape")->Counter, 2);
  EXPECT_EQ(manager.FindTimer("Shape")->TimerStatus, TTimerStatus::tsIdle);
}

TEST(PerformanceManager, EachThreadHasItsOwnTimerOfAName) {
  TPerformanceManagerInstance manager;
  manager.StartTimer("Compile", "");
  std::thread([&] {
    EXPECT_EQ(manager.FindTimer("Compile"), nullptr);
    manager.StartTimer("Compile", "");
    manager.PauseTimer("Compile");
    EXPECT_EQ(manager.FindTimer("Compile")->Counter, 1);
  }).join();
  EXPECT_EQ(manager.FindTimer("Compile")->TimerStatus, TTimerStatus::tsRunning);
}

}  // namespace
}  // namespace vf
