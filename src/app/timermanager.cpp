/*
 * Runs timers from one worker thread over a list that is guarded by a single lock. Property
 * setters go through Update to AddTimer or RemoveTimer. Execute collects the due timers under the
 * lock and passes them to FireTimer without it, one at a time. FireTimer publishes its timer in
 * gFiring, so that RemoveTimer, called from another thread, can mark it removed and wait for the
 * end of the firing. A timer enabled before CreateInstance is not listed until a setter registers
 * it again.
 */
#include "app/timermanager.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <typeinfo>

#include "foundation/exceptionhandler.h"
#include "foundation/format.h"
#include "platform/mainthreadqueue.h"

namespace vf {

namespace {

using TClock = std::chrono::steady_clock;

constexpr auto kPassWait = std::chrono::milliseconds(50);

// One lock for the list, the timers' handlers and stopwatches and the firing
// state below. Never held while a handler runs.
std::mutex& TimerLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TTimerManagerInstance>& TheInstance() {
  static std::unique_ptr<TTimerManagerInstance> instance;
  return instance;
}

// The timer being fired, and whether it was removed meanwhile.
std::atomic<TThreadedTimer*> gFiring{nullptr};
bool gFiringRemoved = false;
std::condition_variable gFiringDone;

// The timer whose OnSynchronizeTimer runs on this (the main) thread.
thread_local const TThreadedTimer* tSynchronizing = nullptr;
// The timer thread itself.
thread_local bool tOnTimerThread = false;

uint64_t TickCount() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count());
}

// Rethrowing is how the type behind an exception_ptr is reached. What does not derive from
// std::exception keeps the class name "Exception" and the text "Unknown exception".
std::string ExceptionText(std::exception_ptr aError, std::string& aClassName) {
  aClassName = "Exception";
  try {
    std::rethrow_exception(aError);
  } catch (const std::exception& e) {
    aClassName = DemangledClassName(typeid(e));
    return e.what();
  } catch (...) {
  }
  return "Unknown exception";
}

}  // namespace

// ---- TThreadedTimer ----

TThreadedTimer::~TThreadedTimer() { TTimerManager::RemoveTimer(*this); }

void TThreadedTimer::Update() {
  if (fEnabled.load())
    TTimerManager::AddTimer(*this);
  else
    TTimerManager::RemoveTimer(*this);
}

// An unchanged value does nothing, so enabling an enabled timer does not restart its period.
void TThreadedTimer::SetEnabled(bool aValue) {
  if (fEnabled.exchange(aValue) != aValue) Update();
}

void TThreadedTimer::SetInterval(uint32_t aMilliseconds) {
  if (fInterval.exchange(aMilliseconds) != aMilliseconds) Update();
}

// The swap leaves the old handler in aProc. Its captured objects may need the timer lock when they
// are destroyed, and the lock is not recursive. A firing already under way goes on with the copy
// it took.
void TThreadedTimer::SetOnSynchronizeTimer(TSynchronizeTimerProc aProc) {
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    fOnSynchronizeTimer.swap(aProc);
  }
  // The old handler goes here, outside the lock.
  aProc = nullptr;
  Update();
}

void TThreadedTimer::SetOnTimer(TTimerEvent aEvent) {
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    fOnTimer.swap(aEvent);
  }
  aEvent = nullptr;
  Update();
}

void TThreadedTimer::Reset() {
  std::lock_guard<std::mutex> guard(TimerLock());
  fStopwatch = TClock::now();
}

// ---- TTimerManagerInstance ----

TTimerManagerInstance::TTimerManagerInstance() : TThreadEx(std::string(), false) {
  // Execute waits on this event in its first pass, so it must exist before AfterConstruction.
  fWaitSignal = CreateObjectEvent(*this, "fWaitSignal");
  // The class is final: the whole object is built at this point.
  AfterConstruction();
}

TTimerManagerInstance::~TTimerManagerInstance() {
  // The stop request precedes the signal, so the woken loop finds it. The wait comes last because
  // Execute uses the members until it returns.
  Terminate();
  fWaitSignal->Set();
  WaitFor();
}

uint32_t TTimerManagerInstance::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "TTimerManager");
}

void TTimerManagerInstance::SignalStop() { fWaitSignal->Set(); }

void TTimerManagerInstance::Execute() {
  tOnTimerThread = true;
  std::vector<TThreadedTimer*> due;
  while (!CheckTerminated()) {
    fWaitSignal->WaitFor(kPassWait);
    if (CheckTerminated()) break;
    due.clear();
    {
      std::lock_guard<std::mutex> guard(TimerLock());
      const auto now = TClock::now();
      for (size_t i = fTimers.size(); i-- > 0;) {
        TThreadedTimer* timer = fTimers[i];
        if (now - timer->fStopwatch > std::chrono::milliseconds(timer->fInterval.load())) {
          // The new period counts from this check, not from the end of the handlers. The pointers
          // in due may be stale by the time they are fired; FireTimer looks them up in the list
          // before it uses them.
          timer->fStopwatch = now;
          due.push_back(timer);
        }
      }
    }
    // Fired without the lock: their handlers may wait for the main thread,
    // which may be adding or removing timers meanwhile.
    for (TThreadedTimer* timer : due) {
      if (CheckTerminated()) break;
      FireTimer(timer);
    }
  }
}

void TTimerManagerInstance::FireTimer(TThreadedTimer* aTimer) {
  TSynchronizeTimerProc synchronize;
  TTimerEvent onTimer;
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    if (std::find(fTimers.begin(), fTimers.end(), aTimer) == fTimers.end()) return;  // removed since the check
    gFiring = aTimer;
    gFiringRemoved = false;
    // Copies let a handler replace itself while it runs, and let the lock go before the call.
    synchronize = aTimer->fOnSynchronizeTimer;
    onTimer = aTimer->fOnTimer;
  }
  // Ends the firing on each way out. The notification wakes threads waiting in RemoveTimer; Wake
  // is for the main thread, which waits in its queue instead.
  struct TFiringEnd {
    ~TFiringEnd() {
      {
        std::lock_guard<std::mutex> guard(TimerLock());
        gFiring = nullptr;
      }
      gFiringDone.notify_all();
      TMainThreadQueue::Wake();
    }
  } firingEnd;

  if (synchronize) {
    try {
      Synchronize("TThreadedTimer.OnSynchronizeTimer", [&synchronize, aTimer] {
        {
          // The timer may have been removed while this call sat in the main thread's queue.
          std::lock_guard<std::mutex> guard(TimerLock());
          if (gFiringRemoved) return;
        }
        tSynchronizing = aTimer;
        struct TRestore {
          ~TRestore() { tSynchronizing = nullptr; }
        } restore;
        synchronize();
      });
    } catch (...) {
      {
        std::lock_guard<std::mutex> guard(TimerLock());
        // If the handler removed its timer before it threw, the list is left alone, so an entry
        // added again since then stays.
        if (!gFiringRemoved) std::erase(fTimers, aTimer);
        gFiringRemoved = true;
      }
      std::string className;
      const std::string message = ExceptionText(std::current_exception(), className);
      LogError("TTimerManagerInstance.fTimers[vI].CheckTimer raised exception: " + message);
      TExceptionHandler::StoreException("TTimerManagerInstance.fTimers[vI].CheckTimer raised exception.");
      return;
    }
  }
  if (!onTimer) return;
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    if (gFiringRemoved) return;
  }
  // aTimer stays alive while gFiring names it: removing it waits for us.
  try {
    onTimer(*aTimer);
  } catch (...) {
    std::string className;
    const std::string message = ExceptionText(std::current_exception(), className);
    const std::string text = SafeFormat("%s: %s", {className, message});
    TExceptionHandler::StoreInfo(SafeFormat("TSubThread.Execute Exception %d", {TickCount()}), text);
    TExceptionHandler::StoreException(text);
  }
}

// ---- TTimerManager ----

void TTimerManager::CreateInstance() {
  std::lock_guard<std::mutex> guard(TimerLock());
  if (!TheInstance()) TheInstance() = std::make_unique<TTimerManagerInstance>();
}

void TTimerManager::FreeInstance() {
  std::unique_ptr<TTimerManagerInstance> doomed;
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    // The instance leaves TheInstance first, so AddTimer does nothing while the thread is ending.
    doomed = std::move(TheInstance());
  }
  // The thread ends outside the lock: its last firing may need it.
  doomed.reset();
}

bool TTimerManager::Exists() {
  std::lock_guard<std::mutex> guard(TimerLock());
  return TheInstance() != nullptr;
}

void TTimerManager::AddTimer(TThreadedTimer& aTimer) {
  std::lock_guard<std::mutex> guard(TimerLock());
  auto& instance = TheInstance();
  if (!instance) return;
  aTimer.fStopwatch = TClock::now();
  auto& list = instance->fTimers;
  if (std::find(list.begin(), list.end(), &aTimer) == list.end()) list.push_back(&aTimer);
}

void TTimerManager::RemoveTimer(TThreadedTimer& aTimer) {
  TThreadedTimer* const timer = &aTimer;
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    if (auto& instance = TheInstance()) std::erase(instance->fTimers, timer);
    // FireTimer checks the list and sets gFiring under this same lock, so a removal either comes
    // before the firing or sees it here.
    if (gFiring.load() != timer) return;
    gFiringRemoved = true;
  }
  // Its own handler removes it: the firing ends when the handler returns, and
  // touches the timer no more.
  if (tOnTimerThread || tSynchronizing == timer) return;
  if (TMainThreadQueue::IsMainThread()) {
    // The firing may be waiting for the main thread: keep running its queue.
    while (!TMainThreadQueue::WaitUntil([timer] { return gFiring.load() != timer; }, std::chrono::seconds(1))) {
    }
    return;
  }
  // gFiring is cleared under the lock, so the wake-up cannot be missed. The caller must hold no
  // lock that the running handler needs, or neither goes on.
  std::unique_lock<std::mutex> lock(TimerLock());
  gFiringDone.wait(lock, [timer] { return gFiring.load() != timer; });
}

bool TTimerManager::IsListed(const TThreadedTimer& aTimer) {
  std::lock_guard<std::mutex> guard(TimerLock());
  const auto& instance = TheInstance();
  if (!instance) return false;
  return std::find(instance->fTimers.begin(), instance->fTimers.end(), &aTimer) != instance->fTimers.end();
}

void TimerManagerInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&TimerManagerInitializer, initpriority::TimerManager);
      break;
    case TInitializerEvent::ieInitialize:
      TTimerManager::CreateInstance();
      break;
    case TInitializerEvent::ieFinalize:
      TTimerManager::FreeInstance();
      break;
  }
}

}  // namespace vf
