// The main-thread queue: any thread posts work for the main thread, which runs
// it when it drains the queue (from its event loop, or while it waits for a
// worker). This is how workers synchronize with the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vf {

class TMainThreadQueue {
public:
  using TTask = std::function<void()>;

  // Marks the calling thread as the main thread. The first thread that uses
  // the queue is taken as the main thread when nobody marked one.
  static void SetMainThread();
  static bool IsMainThread();
  static bool HasMainThread();

  // Queues aTask for the main thread and returns at once.
  static void Post(TTask aTask);
  // Runs aTask on the main thread and returns when it has run; an exception
  // it raises reaches the caller. On the main thread it runs at once.
  static void Send(const TTask& aTask);

  // Runs the queued tasks, also those queued while it runs; main thread only.
  // Returns how many ran.
  static size_t ProcessPending();

  // Main thread: waits until aDone() holds or aTimeout passed, running queued
  // tasks as they arrive. aDone is tested under the queue's lock, so a thread
  // that changes what it tests must call Wake() afterwards. True when done.
  static bool WaitUntil(const std::function<bool()>& aDone, std::chrono::milliseconds aTimeout);

  // Wakes a main thread that waits in WaitUntil.
  static void Wake();

  // Called (on the posting thread) after each Post, so that an event loop can
  // schedule ProcessPending on the main thread. Empty by default.
  static void SetWakeHandler(std::function<void()> aHandler);

  // Back to a fresh state with the calling thread as the main thread (tests).
  static void ResetForTesting();
};

}  // namespace vf
