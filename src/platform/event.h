// TEvent: an in-process event that threads wait on, set and reset; manual
// reset (stays set until reset) or auto reset (one waiter takes it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vf {

class TEvent {
public:
  explicit TEvent(bool aManualReset, bool aInitiallySet = false)
      : fManualReset(aManualReset), fSet(aInitiallySet) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void Set();
  void Reset();
  // Whether the event is set, without waiting (and without taking it).
  bool IsSet() const;
  void Wait();
  // True when the event was set within aTimeout.
  bool WaitFor(std::chrono::milliseconds aTimeout);

private:
  const bool fManualReset;
  mutable std::mutex fLock;
  std::condition_variable fChanged;
  bool fSet;
};

}  // namespace vf
