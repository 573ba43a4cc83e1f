// TThreadEx: the program's worker thread. It owns a system thread that runs
// the abstract Execute once its sleep event is set (so a worker can be created
// paused, paused and resumed) and signals a termination event when the body
// has ended (so any thread can wait for it). Bodies poll CheckTerminated.
// Synchronize runs a call on the main thread through the main-thread queue;
// WaitFor on the main thread keeps running such calls, so a worker that
// synchronizes while the main thread waits for it cannot deadlock. Every step
// of a worker's life is entered in the thread registry.
//
// Create workers with TThreadEx::New<T>(...) (or call AfterConstruction after
// constructing one): the system thread starts only when the whole object is
// built. A subclass whose Execute uses its own members ends the worker in its
// destructor with TerminateAndWait, before those members go away.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "platform/event.h"

namespace vf {

class EThreadExException : public Exception { using Exception::Exception; };
class ESynchronizedException : public Exception { using Exception::Exception; };

// A time-out without limit.
constexpr uint32_t INFINITE = 0xFFFFFFFF;

class TThreadEx : public TObjectEx {
public:
  // aName empty: the class name. Workers are created paused unless aSuspended is false.
  TThreadEx(const std::string& aName, bool aSuspended);
  explicit TThreadEx(bool aSuspended) : TThreadEx(std::string(), aSuspended) {}
  TThreadEx() : TThreadEx(std::string(), true) {}
  ~TThreadEx() override;
  TThreadEx(const TThreadEx&) = delete;
  TThreadEx& operator=(const TThreadEx&) = delete;

  template <class T, class... A>
  static std::unique_ptr<T> New(A&&... aArgs) {
    auto worker = std::make_unique<T>(std::forward<A>(aArgs)...);
    worker->AfterConstruction();
    return worker;
  }

  // Starts the system thread (blocked until the sleep event is set) and sets
  // the sleep event unless the worker was created paused. Called once.
  void AfterConstruction();

  uint32_t ThreadId() const { return fThreadId.load(); }
  const std::string& Name() const { return fName; }
  // The body ended without an exception; set before the end is signalled.
  bool Finished() const { return fFinished.load(); }
  // The exception that ended the body, if one did.
  std::exception_ptr FatalException() const;

  void Start() { fSleepEvent.Set(); }
  void Resume() { Start(); }
  void Pause() { fSleepEvent.Reset(); }
  void Suspend() { Pause(); }
  bool Running() const { return fSleepEvent.IsSet(); }
  bool Suspended() const { return !Running(); }

  // On the worker's own thread: first blocks while the worker is paused.
  // Then (on any thread) whether termination was requested.
  bool CheckTerminated();
  void Terminate();
  bool WaitFor(uint32_t aTimeoutMs);
  bool WaitFor() { return WaitFor(INFINITE); }

  // Runs aMethod on the main thread; from a worker, its exceptions come back
  // as ESynchronizedException naming aMethodName.
  static void Synchronize(const std::string& aMethodName, const std::function<void()>& aMethod);
  // The worker whose system thread is the calling thread, or none.
  static TThreadEx* Current();

  // The wake-up event of a service's worker: auto reset, initially not set,
  // private to the process.
  static std::unique_ptr<TEvent> CreateObjectEvent(const TObjectEx& aObject, const std::string& aName);

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EThreadExException>(); }
  uint32_t LogTag() const override;

protected:
  // Called by Terminate so that subclasses can wake their own waits.
  virtual void SignalStop() {}
  virtual void Execute() = 0;
  // Terminate and wait without limit; for the destructors of subclasses.
  void TerminateAndWait();

private:
  void Body();

  std::string fName;
  std::atomic<uint32_t> fThreadId{0};
  std::atomic<bool> fTerminated{false};
  TEvent fSleepEvent{true};
  TEvent fTermEvent{true};
  bool fSuspended;
  std::atomic<bool> fFinished{false};
  std::exception_ptr fFatalException;
  std::thread fVCLThread;
};

}  // namespace vf
