// The main thread's queue of synchronized calls. A worker hands a call to the
// main thread and waits for it (Synchronize) or leaves it there (Queue); the
// main thread runs the pending calls whenever it pumps the queue: from its
// event loop (through the wake-up hook the UI installs) and while it waits for
// a worker, so that a worker synchronizing during that wait cannot deadlock.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vf {

class TMainThreadQueue {
public:
  using TCall = std::function<void()>;

  // The main thread is the thread that started the program (static
  // initialization); SetMainThread moves that role to the calling thread.
  static bool IsMainThread();
  static std::thread::id MainThreadId();
  static void SetMainThread();

  // Runs aCall on the main thread and returns when it has run. On the main
  // thread the call runs at once. An exception of the call reaches the caller.
  static void Synchronize(const TCall& aCall);
  // Leaves aCall for the main thread's next pump and returns at once.
  static void Queue(TCall aCall);
  // Runs the calls pending now (main thread only; elsewhere it does nothing).
  // Returns how many ran.
  static int ProcessPending();
  // Waits up to aTimeout for calls to arrive (or for aStop, tested whenever
  // the queue is woken, to become true), then runs them (main thread only).
  static int WaitAndProcess(std::chrono::milliseconds aTimeout, const std::function<bool()>& aStop = {});
  // Wakes a main thread waiting in WaitAndProcess so that it tests its stop
  // condition again.
  static void Wake();

  // Called (on any thread) whenever a call is added, so that the event loop
  // can schedule a pump. The UI sets it once; empty means nobody listens.
  static void SetWakeUpHook(TCall aHook);
};

}  // namespace vf
