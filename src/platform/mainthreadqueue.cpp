#include "platform/mainthreadqueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace vf {

namespace {

struct TPendingCall {
  TMainThreadQueue::TCall fCall;
  // Set for synchronized calls: the waiting worker's completion record.
  struct TDone {
    std::mutex fLock;
    std::condition_variable fSignal;
    bool fFinished = false;
    std::exception_ptr fError;
  };
  std::shared_ptr<TDone> fDone;
};

struct TQueueState {
  std::mutex fLock;
  std::condition_variable fArrived;
  std::deque<TPendingCall> fCalls;
  TMainThreadQueue::TCall fWakeUp;
  std::thread::id fMainThread = std::this_thread::get_id();
};

TQueueState& State() {
  static TQueueState state;
  return state;
}

// Taken during static initialization, which runs on the program's first thread.
const std::thread::id gStartThread = State().fMainThread;

void Add(TPendingCall aCall) {
  TQueueState& s = State();
  TMainThreadQueue::TCall wake;
  {
    std::lock_guard<std::mutex> guard(s.fLock);
    s.fCalls.push_back(std::move(aCall));
    wake = s.fWakeUp;
  }
  s.fArrived.notify_all();
  if (wake) wake();
}

void Run(TPendingCall& aCall) {
  std::exception_ptr error;
  try {
    aCall.fCall();
  } catch (...) {
    error = std::current_exception();
  }
  if (aCall.fDone) {
    {
      std::lock_guard<std::mutex> guard(aCall.fDone->fLock);
      aCall.fDone->fFinished = true;
      aCall.fDone->fError = error;
    }
    aCall.fDone->fSignal.notify_all();
  }
  // A queued call has nobody to tell; its failure ends with it.
}

}  // namespace

bool TMainThreadQueue::IsMainThread() { return std::this_thread::get_id() == MainThreadId(); }

std::thread::id TMainThreadQueue::MainThreadId() {
  (void)gStartThread;
  TQueueState& s = State();
  std::lock_guard<std::mutex> guard(s.fLock);
  return s.fMainThread;
}

void TMainThreadQueue::SetMainThread() {
  TQueueState& s = State();
  std::lock_guard<std::mutex> guard(s.fLock);
  s.fMainThread = std::this_thread::get_id();
}

void TMainThreadQueue::Synchronize(const TCall& aCall) {
  if (IsMainThread()) {
    aCall();
    return;
  }
  auto done = std::make_shared<TPendingCall::TDone>();
  Add(TPendingCall{aCall, done});
  std::unique_lock<std::mutex> lock(done->fLock);
  done->fSignal.wait(lock, [&] { return done->fFinished; });
  if (done->fError) std::rethrow_exception(done->fError);
}

void TMainThreadQueue::Queue(TCall aCall) { Add(TPendingCall{std::move(aCall), nullptr}); }

int TMainThreadQueue::ProcessPending() {
  if (!IsMainThread()) return 0;
  TQueueState& s = State();
  std::deque<TPendingCall> calls;
  {
    std::lock_guard<std::mutex> guard(s.fLock);
    calls.swap(s.fCalls);
  }
  for (TPendingCall& c : calls) Run(c);
  return static_cast<int>(calls.size());
}

int TMainThreadQueue::WaitAndProcess(std::chrono::milliseconds aTimeout, const std::function<bool()>& aStop) {
  if (!IsMainThread()) return 0;
  TQueueState& s = State();
  {
    std::unique_lock<std::mutex> lock(s.fLock);
    s.fArrived.wait_for(lock, aTimeout, [&] { return !s.fCalls.empty() || (aStop && aStop()); });
  }
  return ProcessPending();
}

void TMainThreadQueue::Wake() {
  TQueueState& s = State();
  { std::lock_guard<std::mutex> guard(s.fLock); }
  s.fArrived.notify_all();
}

void TMainThreadQueue::SetWakeUpHook(TCall aHook) {
  TQueueState& s = State();
  std::lock_guard<std::mutex> guard(s.fLock);
  s.fWakeUp = std::move(aHook);
}

}  // namespace vf
