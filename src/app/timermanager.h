// Threaded timers: one worker thread, the timer manager's, checks every
// registered TThreadedTimer about every 50 ms and fires those whose interval
// has passed, so a period of N ms yields intervals of N to about N + 50 ms.
// Firing a timer first runs its OnSynchronizeTimer on the main thread (and
// waits for it), then its OnTimer on the timer thread.
//
// The timer list is locked only to find the due timers and to add or remove
// one, never while a handler runs: so a main-thread procedure, or any code on
// the main thread while one is pending, can enable and disable timers freely.
// Disabling or destroying a timer that is being fired waits until its firing
// is over (on the main thread while running the main thread's queue), unless
// it is called from that timer's own handler; a removed timer is never fired
// again and its handlers are not called after removal.
//
// Errors: an OnTimer exception is stored for the next error report and the
// timer goes on; an OnSynchronizeTimer exception removes its timer from the
// list (Enabled stays set, and setting any property registers it again).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/objectex.h"
#include "foundation/threadex.h"
#include "foundation/unitinitializer.h"
#include "platform/event.h"

namespace vf {

class TThreadedTimer;

using TSynchronizeTimerProc = std::function<void()>;
using TTimerEvent = std::function<void(TThreadedTimer&)>;

class TThreadedTimer : public TObjectEx {
public:
  TThreadedTimer() = default;
  ~TThreadedTimer() override;
  TThreadedTimer(const TThreadedTimer&) = delete;
  TThreadedTimer& operator=(const TThreadedTimer&) = delete;

  bool Enabled() const { return fEnabled.load(); }
  void SetEnabled(bool aValue);
  uint32_t Interval() const { return fInterval.load(); }
  void SetInterval(uint32_t aMilliseconds);
  // Setting a handler always registers the timer again (an enabled timer
  // starts a new period).
  void SetOnSynchronizeTimer(TSynchronizeTimerProc aProc);
  void SetOnTimer(TTimerEvent aEvent);

  // Restarts the period.
  void Reset();

private:
  friend class TTimerManagerInstance;
  friend class TTimerManager;
  void Update();

  std::atomic<bool> fEnabled{false};
  std::atomic<uint32_t> fInterval{1000};
  // The fields below are guarded by the timer lock.
  std::chrono::steady_clock::time_point fStopwatch = std::chrono::steady_clock::now();
  TSynchronizeTimerProc fOnSynchronizeTimer;
  TTimerEvent fOnTimer;
};

class TTimerManagerInstance final : public TThreadEx {
public:
  TTimerManagerInstance();
  ~TTimerManagerInstance() override;

  uint32_t LogTag() const override;

protected:
  void Execute() override;
  void SignalStop() override;

private:
  friend class TTimerManager;
  void FireTimer(TThreadedTimer* aTimer);

  std::unique_ptr<TEvent> fWaitSignal;
  // Guarded by the timer lock; the list does not own the timers.
  std::vector<TThreadedTimer*> fTimers;
};

// The one manager instance, from the unit initializer's start to its stop.
class TTimerManager {
public:
  static void CreateInstance();
  static void FreeInstance();
  static bool Exists();

  // Restarts aTimer's period and adds it unless it is listed already; does
  // nothing while there is no manager.
  static void AddTimer(TThreadedTimer& aTimer);
  static void RemoveTimer(TThreadedTimer& aTimer);
  static bool IsListed(const TThreadedTimer& aTimer);
};

// The unit-initializer procedure of the timer manager (priority 6).
void TimerManagerInitializer(TInitializerEvent aEvent);

}  // namespace vf
