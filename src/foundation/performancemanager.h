// Named stopwatch timers per thread. Code marks the start of a phase with
// StartTimer and its end with PauseTimer; each (name, thread) pair counts its
// runs with their total, shortest and longest time. In the shipped
// configuration the facade does nothing (PauseTimer answers 0) and the
// instance is never created; a measuring build uses the instance.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/format.h"
#include "foundation/objectex.h"
#include "foundation/singleton.h"
#include "foundation/unitinitializer.h"

namespace vf {

enum class TTimerStatus : uint8_t { tsIdle, tsRunning, tsInvalid };

class TPerformanceObject : public TObjectEx {
public:
  TPerformanceObject(std::string aName, uint32_t aThreadID) : Name(std::move(aName)), ThreadID(aThreadID) {}

  void Start(const std::string& aInfo);
  void Stop();

  std::string Name;
  uint32_t ThreadID;
  int64_t Counter = 0;
  int64_t TimerTotal = 0;
  int64_t TimerMin = 0;
  int64_t TimerMax = 0;
  std::string InfoMax;
  int64_t IndexMax = 0;
  TTimerStatus TimerStatus = TTimerStatus::tsIdle;
  std::string LastInfo;

private:
  std::chrono::steady_clock::time_point fStarted;
};

class TPerformanceManagerInstance : public TObjectEx {
public:
  void StartTimer(const std::string& aName, const std::string& aInfo);
  void StartTimer(std::string_view aFormat, const TFormatArgs& aArgs, const std::string& aInfo);
  int64_t PauseTimer(const std::string& aName);
  int64_t PauseTimer(std::string_view aFormat, const TFormatArgs& aArgs);

  // The timer of aName on the calling thread, or nullptr (for inspection).
  const TPerformanceObject* FindTimer(const std::string& aName);
  int64_t LockCount() const { return fLockCount; }

private:
  std::unique_lock<std::mutex> Lock();
  TPerformanceObject* Find(const std::string& aName, uint32_t aThreadId);

  std::mutex fLock;
  std::vector<std::unique_ptr<TPerformanceObject>> fPerformanceObjects;
  int64_t fMaxWait = 0;
  int64_t fTotalWait = 0;
  int64_t fLockCount = 0;
};

// The facade: no effect in the shipped configuration.
class TPerformanceManager : public TSingleton<TPerformanceManagerInstance> {
public:
  static void StartTimer(const std::string&, const std::string& = {}) {}
  static void StartTimer(std::string_view, const TFormatArgs&, const std::string& = {}) {}
  static int64_t PauseTimer(const std::string&) { return 0; }
  static int64_t PauseTimer(std::string_view, const TFormatArgs&) { return 0; }
};

// The unit-initializer procedure of the performance manager (priority 2).
void PerformanceManagerInitializer(TInitializerEvent aEvent);

}  // namespace vf
