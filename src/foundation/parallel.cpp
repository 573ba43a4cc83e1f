#include "foundation/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vf {

namespace {

// One ParallelFor call: its pieces are handed out in runs of fChunk from
// fNext; its caller and up to fHelpers pool threads work on it.
struct TParallelJob {
  size_t fCount = 0;
  size_t fChunk = 1;
  const std::function<void(size_t)>* fWork = nullptr;
  std::atomic<size_t> fNext{0};
  std::atomic<bool> fFailed{false};
  std::mutex fErrorLock;
  std::exception_ptr fError;
  size_t fHelpers = 0;  // pool threads that may still join (under the pool's lock)
  size_t fActive = 0;   // threads working on it, the caller included (under the pool's lock)

  void Run() {
    for (;;) {
      if (fFailed.load(std::memory_order_relaxed)) return;
      const size_t begin = fNext.fetch_add(fChunk, std::memory_order_relaxed);
      if (begin >= fCount) return;
      const size_t end = std::min(fCount, begin + fChunk);
      for (size_t i = begin; i < end; ++i) {
        if (fFailed.load(std::memory_order_relaxed)) return;
        try {
          (*fWork)(i);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(fErrorLock);
          if (!fError) fError = std::current_exception();
          fFailed = true;
        }
      }
    }
  }
};

// The threads that help every ParallelFor, started on first use and kept
// for the life of the process. Jobs wait in arrival order; a thread takes
// the oldest that still wants helpers. A piece may itself call ParallelFor:
// its thread then works on the inner job as its caller, so nothing waits
// for a thread that cannot come.
class TParallelPool {
 public:
  static TParallelPool& Instance() {
    // Never destroyed: the threads wait for work until the process ends.
    static TParallelPool* pool = new TParallelPool();
    return *pool;
  }

  void Run(TParallelJob& aJob) {
    {
      std::unique_lock<std::mutex> lock(fLock);
      aJob.fHelpers = std::min(aJob.fHelpers, fThreads.size());
      aJob.fActive = 1;
      if (aJob.fHelpers > 0) {
        fJobs.push_back(&aJob);
        if (aJob.fHelpers >= fThreads.size())
          fWake.notify_all();
        else
          for (size_t i = 0; i < aJob.fHelpers; ++i) fWake.notify_one();
      }
    }
    aJob.Run();
    std::unique_lock<std::mutex> lock(fLock);
    // No thread joins once every piece is handed out.
    const auto queued = std::find(fJobs.begin(), fJobs.end(), &aJob);
    if (queued != fJobs.end()) fJobs.erase(queued);
    --aJob.fActive;
    fDone.wait(lock, [&] { return aJob.fActive == 0; });
  }

 private:
  TParallelPool() {
    const size_t helpers = MaxParallelWorkers() - 1;
    fThreads.reserve(helpers);
    try {
      for (size_t i = 0; i < helpers; ++i) fThreads.emplace_back([this] { Serve(); });
    } catch (...) {
      // No more threads: the ones started help.
    }
    for (std::thread& t : fThreads) t.detach();
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
      fWake.wait(lock, [&] { return !fJobs.empty(); });
      TParallelJob& job = *fJobs.front();
      if (--job.fHelpers == 0) fJobs.pop_front();
      ++job.fActive;
      lock.unlock();
      job.Run();
      lock.lock();
      if (--job.fActive == 0) fDone.notify_all();
    }
  }

  std::mutex fLock;
  std::condition_variable fWake;
  std::condition_variable fDone;
  std::deque<TParallelJob*> fJobs;
  std::vector<std::thread> fThreads;
};

}  // namespace

size_t MaxParallelWorkers() {
  // Asked once: the C library reads the count from a system file on every
  // call, and nested or small ParallelFor calls ask for it very often.
  static const size_t workers = [] {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? size_t{1} : size_t{n};
  }();
  return workers;
}

void ParallelFor(size_t aCount, const std::function<void(size_t)>& aWork, size_t aMinPerThread) {
  if (aCount == 0) return;
  const size_t minPerThread = std::max<size_t>(aMinPerThread, 1);
  const size_t threads = std::min(MaxParallelWorkers(), (aCount + minPerThread - 1) / minPerThread);
  if (threads <= 1) {
    for (size_t i = 0; i < aCount; ++i) aWork(i);
    return;
  }
  TParallelJob job;
  job.fCount = aCount;
  job.fWork = &aWork;
  job.fHelpers = threads - 1;
  // Runs of pieces, a few per thread, so that uneven pieces still even out.
  constexpr size_t kRunsPerThread = 8;
  job.fChunk = std::max<size_t>(1, aCount / (threads * kRunsPerThread));
  TParallelPool::Instance().Run(job);
  if (job.fError) std::rethrow_exception(job.fError);
}

}  // namespace vf
