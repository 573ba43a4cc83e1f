#include "foundation/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vf {

size_t MaxParallelWorkers() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

void ParallelFor(size_t aCount, const std::function<void(size_t)>& aWork, size_t aMinPerThread) {
  if (aCount == 0) return;
  const size_t threads = std::min(MaxParallelWorkers(), (aCount + std::max<size_t>(aMinPerThread, 1) - 1) /
                                                            std::max<size_t>(aMinPerThread, 1));
  if (threads <= 1) {
    for (size_t i = 0; i < aCount; ++i) aWork(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  const auto run = [&] {
    for (size_t i = next++; i < aCount && !failed; i = next++) {
      try {
        aWork(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  try {
    for (size_t t = 1; t < threads; ++t) workers.emplace_back(run);
  } catch (...) {
    // No more threads: the ones started and this one share the work.
  }
  run();
  for (std::thread& w : workers) w.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace vf
