// The garbage collector frees objects later and elsewhere: code that must get
// rid of an object that the code on its stack may still use (a deleted glyph
// during event dispatch, a whole font when its window closes) hands it over
// and returns at once; the collector's own thread frees what it was given in
// the order received. The collector owns what it was handed; nothing alive
// may still point at it once it is freed. Destructors run on the collector's
// thread, so they must not touch the user interface (they may synchronize).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/singleton.h"
#include "foundation/threadex.h"
#include "foundation/unitinitializer.h"

namespace vf {

// One handed-over object with the deleter of its own type.
using TGarbage = std::unique_ptr<void, void (*)(void*)>;

template <class T>
TGarbage MakeGarbage(std::unique_ptr<T> aObject) {
  return TGarbage(aObject.release(), [](void* p) { delete static_cast<T*>(p); });
}

class TGarbageCollectorInstance final : public TThreadEx {
public:
  TGarbageCollectorInstance();
  ~TGarbageCollectorInstance() override;

  void Collect(TGarbage aObject);
  void CollectList(std::vector<TGarbage> aObjects);
  void LogResults();
  // false: hand-overs are freed at once by the caller; switching off waits
  // until every queued object was freed.
  void SetActive(bool aValue);
  bool IsBusy();

  uint64_t Total() const { return fTotal.load(); }
  uint64_t Max() const { return fMax.load(); }
  uint32_t LogTag() const override { return 0; }
  // Frees one object here and now; a raising destructor is reported, not passed on.
  static void SafeFree(TGarbage& aObject);

protected:
  void Execute() override;
  void SignalStop() override;

private:
  std::atomic<uint64_t> fTotal{0};
  std::atomic<uint64_t> fMax{0};
  std::vector<TGarbage> fGarbage;
  std::mutex fCriticalSection;
  std::unique_ptr<TEvent> fEventObject;
  std::atomic<bool> fActive{true};
  uint32_t fWorkLoad = 0;
};

class TGarbageCollector : public TSingleton<TGarbageCollectorInstance> {
public:
  template <class T>
  static void Collect(std::unique_ptr<T> aObject) {
    Hand(MakeGarbage(std::move(aObject)));
  }
  // Takes every object of aList in order; the (emptied) list stays the caller's.
  template <class T>
  static void CollectList(std::vector<std::unique_ptr<T>>& aList) {
    std::vector<TGarbage> items;
    items.reserve(aList.size());
    for (auto& object : aList) items.push_back(MakeGarbage(std::move(object)));
    aList.clear();
    HandList(std::move(items));
  }
  static void LogResults() { Instance().LogResults(); }

  // While the collector itself is being freed at exit, a freed object that
  // hands over parts of itself has them freed at once, on the same thread;
  // after the collector is gone a hand-over is refused.
  static void Hand(TGarbage aObject);
  static void HandList(std::vector<TGarbage> aObjects);
};

void SetGarbageCollectorActive(bool aValue);

// The unit-initializer procedure of the garbage collector (priority 4).
void GarbageCollectorInitializer(TInitializerEvent aEvent);

}  // namespace vf
