/*
 * Frees handed-over objects on a worker thread. Hand and HandList pass ownership to the single
 * instance, whose Collect and CollectList append to fGarbage and set the event; Execute wakes,
 * swaps the queue out under the lock and frees the batch with the lock released. While the
 * collector is inactive or terminated, the calling thread frees the object instead.
 * fCriticalSection guards fGarbage and fWorkLoad together, and the destructor drains the queue
 * before it ends the worker.
 */
#include "foundation/garbagecollector.h"

#include <chrono>
#include <thread>

#include "foundation/exceptionhandler.h"
#include "foundation/performancemanager.h"
#include "platform/mainthreadqueue.h"

namespace vf {

TGarbageCollectorInstance::TGarbageCollectorInstance() : TThreadEx(std::string(), false) {
  // The event must exist before Execute can run, because its loop begins by waiting on it.
  fEventObject = CreateObjectEvent(*this, "fEventObject");
  // The class is final: the whole object is built at this point.
  AfterConstruction();
}

TGarbageCollectorInstance::~TGarbageCollectorInstance() {
  // Drained while the worker still runs, since Execute leaves its loop on termination without
  // freeing what is queued. The Set after Terminate wakes a worker blocked in Wait.
  SetActive(false);
  Terminate();
  fEventObject->Set();
  WaitFor();
  LogResults();
  // Whatever was queued while the worker ended is freed with the list.
  for (auto& object : fGarbage) SafeFree(object);
}

void TGarbageCollectorInstance::SafeFree(TGarbage& aObject) {
  if (!aObject) return;
  // Not reset(): that is noexcept, and a destructor may raise here.
  void (*deleter)(void*) = aObject.get_deleter();
  // Ownership is given up before the deleter runs, so an exception leaves aObject empty and
  // nothing frees the object twice.
  void* object = aObject.release();
  try {
    deleter(object);
  } catch (const std::exception& e) {
    // One failing destructor never stops the collector.
    TExceptionHandler::StoreException(std::string("Exception while freeing garbage\n") + e.what());
  }
}

void TGarbageCollectorInstance::Collect(TGarbage aObject) {
  ++fTotal;
  if (!aObject) return;
  if (CheckTerminated() || !fActive) {
    SafeFree(aObject);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    fGarbage.push_back(std::move(aObject));
  }
  fEventObject->Set();
}

void TGarbageCollectorInstance::CollectList(std::vector<TGarbage> aObjects) {
  fTotal += aObjects.size();
  if (CheckTerminated() || !fActive) {
    TPerformanceManager::StartTimer("TGarbageCollector.Collect-Instant");
    for (auto& object : aObjects) SafeFree(object);
    TPerformanceManager::PauseTimer("TGarbageCollector.Collect-Instant");
    return;
  }
  TPerformanceManager::StartTimer("TGarbageCollector.CollectList");
  {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    fGarbage.reserve(fGarbage.size() + aObjects.size());
    for (auto& object : aObjects)
      if (object) fGarbage.push_back(std::move(object));
  }
  fEventObject->Set();
  TPerformanceManager::PauseTimer("TGarbageCollector.CollectList");
}

void TGarbageCollectorInstance::Execute() {
  std::vector<TGarbage> spare;
  while (!CheckTerminated()) {
    fEventObject->Wait();
    if (CheckTerminated()) break;
    {
      std::lock_guard<std::mutex> guard(fCriticalSection);
      fWorkLoad = static_cast<uint32_t>(fGarbage.size());
      // spare is empty here, so the queue goes on with an emptied buffer and the two buffers
      // change roles each round.
      fGarbage.swap(spare);
    }
    uint64_t batch = spare.size();
    uint64_t max = fMax.load();
    while (batch > max && !fMax.compare_exchange_weak(max, batch)) {
    }
    // No lock is held here: a destructor may hand over parts of its object, and Collect locks the
    // same non-recursive mutex.
    for (auto& object : spare) SafeFree(object);
    spare.clear();
    std::lock_guard<std::mutex> guard(fCriticalSection);
    fWorkLoad = 0;
  }
}

void TGarbageCollectorInstance::SignalStop() { fEventObject->Set(); }

// Adds queue and batch under one lock. With 3 objects queued, the swap turns 3 + 0 into 0 + 3, so
// the sum reaches 0 only after the batch was freed.
bool TGarbageCollectorInstance::IsBusy() {
  std::lock_guard<std::mutex> guard(fCriticalSection);
  return fGarbage.size() + fWorkLoad > 0;
}

void TGarbageCollectorInstance::SetActive(bool aValue) {
  // Cleared first, so that later hand-overs are freed by their callers and the queue can run
  // empty.
  fActive = aValue;
  if (aValue) return;
  // Drain: a batch whose destructors synchronize with the main thread can finish.
  const bool onMainThread = TMainThreadQueue::IsMainThread();
  while (IsBusy()) {
    if (onMainThread)
      TMainThreadQueue::WaitUntil([] { return false; }, std::chrono::milliseconds(10));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TGarbageCollectorInstance::LogResults() {
  size_t queued;
  {
    std::lock_guard<std::mutex> guard(fCriticalSection);
    queued = fGarbage.size();
  }
  LogDebug("TGarbageCollector fMax: %d | fTotal: %d | fTotal in list: %d", {fMax.load(), fTotal.load(), queued});
}

namespace {

bool GarbageCollectorMovingOut() { return TGarbageCollector::State() == TSingletonState::ssReleasing; }

}  // namespace

void TGarbageCollector::Hand(TGarbage aObject) {
  if (!GarbageCollectorMovingOut()) {
    // Instance() runs before the argument is moved, so a refusal leaves
    // aObject intact; once the collector is gone the refusal stands.
    try {
      Instance().Collect(std::move(aObject));
      return;
    } catch (const Exception&) {
      // The state may turn to releasing after the check above; only then is the refusal swallowed
      // and the object freed below.
      if (!GarbageCollectorMovingOut()) throw;
    }
  }
  TGarbageCollectorInstance::SafeFree(aObject);
}

void TGarbageCollector::HandList(std::vector<TGarbage> aObjects) {
  if (!GarbageCollectorMovingOut()) {
    try {
      Instance().CollectList(std::move(aObjects));
      return;
    } catch (const Exception&) {
      if (!GarbageCollectorMovingOut()) throw;
    }
  }
  // Each object goes through SafeFree, so one raising destructor does not keep the rest from being
  // freed.
  for (auto& object : aObjects) TGarbageCollectorInstance::SafeFree(object);
}

void SetGarbageCollectorActive(bool aValue) { TGarbageCollector::Instance().SetActive(aValue); }

void GarbageCollectorInitializer(TInitializerEvent aEvent) {
  switch (aEvent) {
    case TInitializerEvent::ieRegister:
      TUnitInitializer::Register(&GarbageCollectorInitializer, initpriority::GarbageCollector);
      break;
    case TInitializerEvent::ieInitialize:
      break;  // created on the first hand-over
    case TInitializerEvent::ieFinalize:
      TGarbageCollector::FreeInstance();
      break;
  }
}

}  // namespace vf
