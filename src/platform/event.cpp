/*
 * Blocks threads on a flag guarded by a mutex; the waits retest the flag under the lock, so a
 * spurious wakeup or a Set that came before the wait is handled.
 */
#include "platform/event.h"

namespace vf {

void TEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(fLock);
    fSet = true;
  }
  if (fManualReset)
    fChanged.notify_all();
  else
    fChanged.notify_one();
}

void TEvent::Reset() {
  std::lock_guard<std::mutex> guard(fLock);
  fSet = false;
}

bool TEvent::IsSet() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fSet;
}

void TEvent::Wait() {
  std::unique_lock<std::mutex> lock(fLock);
  fChanged.wait(lock, [this] { return fSet; });
  // Taken under the same lock, so one Set releases one waiter.
  if (!fManualReset) fSet = false;
}

bool TEvent::WaitFor(std::chrono::milliseconds aTimeout) {
  std::unique_lock<std::mutex> lock(fLock);
  if (!fChanged.wait_for(lock, aTimeout, [this] { return fSet; })) return false;
  if (!fManualReset) fSet = false;
  return true;
}

}  // namespace vf
