/*
 * Runs a worker's life from start to join. AfterConstruction starts the system thread in Body,
 * which waits on the sleep event, runs Execute, stores how it ended and then sets the termination
 * event. Other threads steer it through fTerminated and the two events. The order of these writes
 * matters: results are stored before the end is signalled, and the termination flag is raised
 * before a sleeping worker is woken.
 */
#include "foundation/threadex.h"

#include <chrono>
#include <future>

#include "foundation/exceptionhandler.h"
#include "foundation/format.h"
#include "foundation/threadlist.h"
#include "platform/mainthreadqueue.h"
#include "platform/threadnames.h"

namespace vf {

namespace {

// Set by Body for its own thread and null on other threads; this is how CheckTerminated and
// Synchronize recognize a worker.
thread_local TThreadEx* tCurrentWorker = nullptr;

uint64_t TickCount() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// Only records its arguments; no thread exists until AfterConstruction.
TThreadEx::TThreadEx(const std::string& aName, bool aSuspended) : fName(aName), fSuspended(aSuspended) {}

void TThreadEx::AfterConstruction() {
  // A joinable thread means that an earlier call has already started the worker.
  if (fVCLThread.joinable()) throw EThreadExException("TThreadEx.AfterConstruction called twice");
  // The object's address, in decimal, tells apart workers of the same name.
  fName = (fName.empty() ? ClassName() : fName) + ".@" + std::to_string(reinterpret_cast<uintptr_t>(this));
  LogDebug("TThreadEx.Create (%s)", {fName});
  std::promise<uint32_t> started;
  auto id = started.get_future();
  fVCLThread = std::thread([this, &started] {
    started.set_value(CurrentThreadId());
    Body();
  });
  // Waits until the new thread has reported its id, and stores it before the sleep event is set
  // below.
  fThreadId = id.get();
  if (!fSuspended) fSleepEvent.Set();
}

uint32_t TThreadEx::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "TThreadEx");
}

// Gives null while the body is still running. Testing the event first keeps the reader off a plain
// member that the worker may be writing.
std::exception_ptr TThreadEx::FatalException() const {
  // Written by the worker before it signals its end.
  return fTermEvent.IsSet() ? fFatalException : nullptr;
}

void TThreadEx::Body() {
  tCurrentWorker = this;
  SetCurrentThreadName(fName);
  // Asks the system for the id, because AfterConstruction may not have stored fThreadId yet.
  const uint32_t id = CurrentThreadId();
  TThreadList::AddThread(this, id, fName);
  std::exception_ptr error;
  try {
    // Holds a worker created paused here until it is started. The result is ignored because the
    // flag is tested again below: a worker terminated before its start skips Execute and still
    // counts as finished.
    CheckTerminated();
    TThreadList::SetThreadState(id, TThreadExWaitState::wsInitializing, "Runnable");
    if (!CheckTerminated()) {
      TThreadList::SetThreadState(id, TThreadExWaitState::wsRunning, "Running");
      Execute();
    }
  } catch (...) {
    error = std::current_exception();
  }
  try {
    if (!CheckTerminated()) TThreadList::SetThreadState(id, TThreadExWaitState::wsFinished, "Finished");
  } catch (...) {
    // The first exception wins; one from recording the state must not hide the one from Execute.
    if (!error) error = std::current_exception();
  }
  if (error) {
    // Kept before anything is reported: the report needs memory, which may
    // be what ran out, and a report that fails leaves the error stored.
    fFatalException = error;
    try {
      std::string text = "Unknown exception";
      std::string className = "Exception";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        text = e.what();
        className = DemangledClassName(typeid(e));
      } catch (...) {
      }
      try {
        TExceptionHandler::StoreInfo(SafeFormat("TSubThread.Execute Exception %d", {TickCount()}),
                                     SafeFormat("%s: %s", {className, text}));
      } catch (...) {
      }
      // What a crash-report library would do with it: a report of its own.
      TExceptionHandler::StoreException("Exception " + className + " in thread " + fName + "\n" + text);
    } catch (...) {
    }
  } else {
    fFinished = true;  // before the end is signalled, so a waiter sees it
  }
  // From here on Body touches no member of this object. Waiters may now read fFinished and
  // fFatalException.
  fTermEvent.Set();
  // WaitFor on the main thread waits on the queue, not on fTermEvent itself, so the queue is woken
  // as well.
  TMainThreadQueue::Wake();
  tCurrentWorker = nullptr;
}

bool TThreadEx::CheckTerminated() {
  if (tCurrentWorker == this) fSleepEvent.Wait();
  return fTerminated.load();
}

void TThreadEx::Terminate() {
  if (fTerminated.load()) {
    LogDebug("TThreadEx.Terminate (%s) - Already terminated!", {fName});
    return;
  }
  LogDebug("TThreadEx.Terminate (%s) - Terminating", {fName});
  TThreadList::SetThreadState(fThreadId, TThreadExWaitState::wsTerminating,
                              "Terminating by " + SafeFormat("%.8X", {CurrentThreadId()}));
  // The flag goes up before the sleep event is set. In the reverse order a paused worker could
  // wake, still read false and carry on.
  fTerminated = true;
  fSleepEvent.Set();
  SignalStop();
  TThreadList::SetThreadState(fThreadId, TThreadExWaitState::wsTerminated, "You have been Terminated");
}

// A worker that was never started returns at once, even with no time limit. Otherwise true means
// the body has ended and false that the time ran out.
bool TThreadEx::WaitFor(uint32_t aTimeoutMs) {
  if (!fVCLThread.joinable()) return fTermEvent.IsSet();
  if (!TMainThreadQueue::IsMainThread()) {
    if (aTimeoutMs == INFINITE) {
      fTermEvent.Wait();
      return true;
    }
    return fTermEvent.WaitFor(std::chrono::milliseconds(aTimeoutMs));
  }
  // On the main thread: keep running synchronized calls while waiting.
  int64_t remaining = aTimeoutMs;
  for (;;) {
    const auto started = std::chrono::steady_clock::now();
    if (TMainThreadQueue::WaitUntil([this] { return fTermEvent.IsSet(); }, std::chrono::milliseconds(100)))
      return true;
    if (aTimeoutMs != INFINITE) {
      // Subtracts the time really spent and tests it only after a slice, so the limit can be
      // overrun. With 250 ms and full slices, 150, 50 and -50 remain, and the wait gives up after
      // about 300 ms.
      remaining -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                       .count();
      if (remaining < 0) return false;
    }
  }
}

// Does not join; the destructor of TThreadEx does that.
void TThreadEx::TerminateAndWait() {
  if (!fVCLThread.joinable()) return;
  Terminate();
  WaitFor(INFINITE);
}

TThreadEx::~TThreadEx() {
  // The thread list and the log allocate. A thread object is also destroyed
  // while a derived constructor's bad_alloc unwinds, with memory exhausted:
  // raising from here would end the program, so a step that cannot be done
  // is left out.
  const auto quietly = [](const auto& aStep) {
    try {
      aStep();
    } catch (...) {
    }
  };
  quietly([&] { TThreadList::SetThreadState(fThreadId, TThreadExWaitState::wsRunning, "Destroying..."); });
  quietly([&] { LogDebug("TThreadEx.Destroy (%s) - Terminating", {fName}); });
  if (fVCLThread.joinable()) {
    if (!CheckTerminated()) {
      quietly([&] {
        LogFatal("%s is not yet terminated; it must be terminated before it is destroyed", {ClassName()});
      });
      Terminate();
      // Waiting before the join lets the main thread go on serving Synchronize calls, which a bare
      // join would block.
      WaitFor(INFINITE);
    }
    quietly([&] { LogDebug("TThreadEx.Destroy (%s) - Terminated", {fName}); });
    // Needed even after the end was signalled: the thread may still be leaving Body, and
    // destroying a joinable std::thread ends the program.
    fVCLThread.join();
  }
  quietly([&] { TThreadList::SetThreadState(fThreadId, TThreadExWaitState::wsTerminated, "Destroyed"); });
}

void TThreadEx::Synchronize(const std::string& aMethodName, const std::function<void()>& aMethod) {
  TThreadEx* worker = tCurrentWorker;
  std::string name = aMethodName;
  if (name.empty()) {
    // An unnamed call is named by the address of its plain function if it wraps one, otherwise by
    // that of the function object.
    const void* address = &aMethod;
    if (auto fn = aMethod.target<void (*)()>()) address = reinterpret_cast<const void*>(*fn);
    name = SafeFormat("0x%.8x", {reinterpret_cast<uintptr_t>(address)});
  }
  if (!TMainThreadQueue::HasMainThread())
    throw EThreadExException("Trying to call Synchronize from a DLL context?");
  // Outside a worker, exceptions pass through as they are, without the wrapping done below.
  if (!worker) {
    if (TMainThreadQueue::IsMainThread()) {
      // TThreadEx.Synchronize within main thread context: run it directly.
      aMethod();
    } else {
      TMainThreadQueue::Send(aMethod);
    }
    return;
  }
  TThreadList::SetThreadWaitState(true, "Synchronizing...");
  struct TUnblock {
    // The destructor clears the wait state on return and on exception alike.
    ~TUnblock() { TThreadList::SetThreadWaitState(false, "Synchronized"); }
  } unblock;
  try {
    TMainThreadQueue::Send(aMethod);
  } catch (const std::exception& e) {
    throw ESynchronizedException(SafeFormat("Synchronize (%s) raised an exception: %s", {name, e.what()}));
  }
}

TThreadEx* TThreadEx::Current() { return tCurrentWorker; }

// Both arguments are ignored: two calls with the same name give unrelated events, each owned by
// its caller.
std::unique_ptr<TEvent> TThreadEx::CreateObjectEvent(const TObjectEx&, const std::string&) {
  return std::make_unique<TEvent>(false);
}

}  // namespace vf
