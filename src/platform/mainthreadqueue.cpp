/*
 * Passes work from any thread to one main thread through a single process-wide queue. Post adds a
 * task and signals both a waiting WaitUntil and the wake handler; ProcessPending takes tasks out
 * in order and runs them. Send is a Post that blocks until its task has reported back. Tasks and
 * the wake handler run without the queue's lock, so they may use the queue themselves.
 */
#include "platform/mainthreadqueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vf {

namespace {

// lock guards all the other fields; changed is signalled for new tasks and by Wake.
struct TQueueState {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<TMainThreadQueue::TTask> tasks;
  std::thread::id mainThread;
  bool hasMainThread = false;
  std::function<void()> wakeHandler;
};

TQueueState& State() {
  static TQueueState state;
  return state;
}

// Takes the calling thread as the main thread when none was marked.
void ClaimMainThread(TQueueState& s) {
  if (!s.hasMainThread) {
    s.mainThread = std::this_thread::get_id();
    s.hasMainThread = true;
  }
}

}  // namespace

void TMainThreadQueue::SetMainThread() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.mainThread = std::this_thread::get_id();
  s.hasMainThread = true;
}

bool TMainThreadQueue::IsMainThread() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.hasMainThread && s.mainThread == std::this_thread::get_id();
}

bool TMainThreadQueue::HasMainThread() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.hasMainThread;
}

void TMainThreadQueue::Post(TTask aTask) {
  auto& s = State();
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.tasks.push_back(std::move(aTask));
    // Copied under the lock and called after its release, as a handler that uses the queue would
    // otherwise deadlock.
    handler = s.wakeHandler;
  }
  s.changed.notify_all();
  if (handler) handler();
}

void TMainThreadQueue::Send(const TTask& aTask) {
  if (IsMainThread()) {
    aTask();
    return;
  }
  // The state lives on this thread's stack: the main thread hands back the
  // outcome under the lock and touches nothing of it afterwards, so the
  // exception is released here, where it is rethrown.
  struct TDone {
    std::mutex lock;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
  } state;
  TDone* done = &state;
  // Capturing aTask by reference works because Send does not return before the task has run. The
  // main thread must be draining the queue, or this call keeps waiting.
  Post([done, &aTask] {
    std::exception_ptr error;
    try {
      aTask();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(done->lock);
    done->error = std::move(error);
    done->done = true;
    done->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(state.lock);
  state.cv.wait(lock, [&] { return state.done; });
  lock.unlock();
  if (state.error) std::rethrow_exception(state.error);
}

size_t TMainThreadQueue::ProcessPending() {
  auto& s = State();
  size_t count = 0;
  for (;;) {
    // Takes one task per round, so tasks posted by a running task are run too. If a task throws,
    // the exception leaves this function and the remaining tasks stay queued.
    TTask task;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      ClaimMainThread(s);
      if (s.mainThread != std::this_thread::get_id())
        throw std::logic_error("TMainThreadQueue.ProcessPending called outside the main thread");
      if (s.tasks.empty()) return count;
      task = std::move(s.tasks.front());
      s.tasks.pop_front();
    }
    ++count;
    task();
  }
}

bool TMainThreadQueue::WaitUntil(const std::function<bool()>& aDone, std::chrono::milliseconds aTimeout) {
  auto& s = State();
  // Set once, so the time spent running tasks counts towards the timeout. A running task is not
  // interrupted and can overrun it.
  const auto deadline = std::chrono::steady_clock::now() + aTimeout;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(s.lock);
      ClaimMainThread(s);
      // aDone runs with the lock held and must not call the queue.
      const bool ready = s.changed.wait_until(lock, deadline, [&] { return aDone() || !s.tasks.empty(); });
      // Tested before the timeout, so a condition that holds at the deadline still counts as done.
      if (aDone()) return true;
      if (!ready) return false;
    }
    ProcessPending();
  }
}

void TMainThreadQueue::Wake() {
  auto& s = State();
  { std::lock_guard<std::mutex> guard(s.lock); }
  s.changed.notify_all();
}

void TMainThreadQueue::SetWakeHandler(std::function<void()> aHandler) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.wakeHandler = std::move(aHandler);
}

void TMainThreadQueue::ResetForTesting() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.tasks.clear();
  s.wakeHandler = nullptr;
  s.mainThread = std::this_thread::get_id();
  s.hasMainThread = true;
}

}  // namespace vf
