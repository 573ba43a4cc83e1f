/*
 * Measures the time between a start and a pause for timers keyed by name and thread, in whole
 * milliseconds. StartTimer finds or creates the caller's timer and PauseTimer stops it, both under
 * one mutex, whose Lock wrapper also counts how long callers waited. A phase must be paused on the
 * thread that started it, because the thread id is part of the key.
 */
#include "foundation/performancemanager.h"

#include "platform/threadnames.h"

namespace vf {

void TPerformanceObject::Start(const std::string& aInfo) {
  LastInfo = aInfo;
  if (TimerStatus != TTimerStatus::tsIdle) {
    TimerStatus = TTimerStatus::tsInvalid;
    LogError("Failed to start the timer as performance object %s (thread %d) is not idle", {Name, ThreadID});
  }
  fStarted = std::chrono::steady_clock::now();
  TimerStatus = TTimerStatus::tsRunning;
  // Counted at the start, so Stop sees the number of the run it is ending, 1 for the first.
  ++Counter;
}

void TPerformanceObject::Stop() {
  if (TimerStatus != TTimerStatus::tsRunning) {
    TimerStatus = TTimerStatus::tsInvalid;
    LogError("Failed to stop the timer as performance object %s (thread %d) is not running", {Name, ThreadID});
  }
  const int64_t d =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStarted).count();
  TimerTotal += d;
  // The first run sets both extremes; without that test TimerMin would stay at its initial 0. Runs
  // of 5, 9 and 3 ms give a total of 17, a maximum of 9 with IndexMax 2, and a minimum of 3.
  if (Counter == 1 || d > TimerMax) {
    TimerMax = d;
    InfoMax = LastInfo;
    IndexMax = Counter;
  }
  if (Counter == 1 || d < TimerMin) TimerMin = d;
  TimerStatus = TTimerStatus::tsIdle;
}

std::unique_lock<std::mutex> TPerformanceManagerInstance::Lock() {
  const auto started = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(fLock);
  const int64_t waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  // Updated only after the mutex is taken, so the mutex guards its own statistics.
  fMaxWait = std::max(fMaxWait, waited);
  fTotalWait += waited;
  ++fLockCount;
  return lock;
}

// Callers hold fLock already. The mutex is not recursive, so code that holds it must use this and
// not FindTimer.
TPerformanceObject* TPerformanceManagerInstance::Find(const std::string& aName, uint32_t aThreadId) {
  for (auto& timer : fPerformanceObjects)
    if (timer->ThreadID == aThreadId && timer->Name == aName) return timer.get();
  return nullptr;
}

void TPerformanceManagerInstance::StartTimer(const std::string& aName, const std::string& aInfo) {
  auto lock = Lock();
  const uint32_t id = CurrentThreadId();
  TPerformanceObject* timer = Find(aName, id);
  // The vector holds pointers, so a timer keeps its address when the vector grows.
  if (!timer) timer = fPerformanceObjects.emplace_back(std::make_unique<TPerformanceObject>(aName, id)).get();
  timer->Start(aInfo);
}

void TPerformanceManagerInstance::StartTimer(std::string_view aFormat, const TFormatArgs& aArgs,
                                             const std::string& aInfo) {
  StartTimer(SafeFormat(aFormat, aArgs), aInfo);
}

int64_t TPerformanceManagerInstance::PauseTimer(const std::string& aName) {
  auto lock = Lock();
  const uint32_t id = CurrentThreadId();
  TPerformanceObject* timer = Find(aName, id);
  if (!timer) {
    LogError("Failed to pause timer as the performance object %s (thread %d) does not exist", {aName, id});
    return 0;
  }
  timer->Stop();
  // The sum over all runs of this timer, not the length of the last one.
  return timer->TimerTotal;
}

int64_t TPerformanceManagerInstance::PauseTimer(std::string_view aFormat, const TFormatArgs& aArgs) {
  return PauseTimer(SafeFormat(aFormat, aArgs));
}

const TPerformanceObject* TPerformanceManagerInstance::FindTimer(const std::string& aName) {
  auto lock = Lock();
  return Find(aName, CurrentThreadId());
}

void PerformanceManagerInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&PerformanceManagerInitializer, initpriority::PerformanceManager);
      break;
    case TInitializerEvent::ieInitialize:
      break;  // created on first use
    case TInitializerEvent::ieFinalize:
      TPerformanceManager::FreeInstance();
      break;
  }
}

}  // namespace vf
