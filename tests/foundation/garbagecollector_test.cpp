#include "foundation/garbagecollector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/runtimeservices.h"
#include "platform/mainthreadqueue.h"
#include "platform/threadnames.h"

namespace vf {
namespace {

// Records where and in which order it was freed.
struct TFreed {
  std::mutex lock;
  std::vector<int> order;
  std::vector<uint32_t> threads;
};

class TTracked {
public:
  TTracked(TFreed& aLog, int aId) : fLog(aLog), fId(aId) {}
  ~TTracked() noexcept(false) {
    {
      std::lock_guard<std::mutex> guard(fLog.lock);
      fLog.order.push_back(fId);
      fLog.threads.push_back(CurrentThreadId());
    }
    if (fId < 0) throw Exception("destructor failed");
  }

private:
  TFreed& fLog;
  int fId;
};

TEST(GarbageCollector, FreesInOrderOnItsOwnThreadAndDrainsWhenSwitchedOff) {
  TFreed log;
  {
    TGarbageCollectorInstance collector;
    collector.Collect(MakeGarbage(std::make_unique<TTracked>(log, 1)));
    std::vector<TGarbage> batch;
    for (int id : {2, -3, 4}) batch.push_back(MakeGarbage(std::make_unique<TTracked>(log, id)));
    collector.CollectList(std::move(batch));
    collector.Collect(MakeGarbage(std::unique_ptr<TTracked>()));
    collector.SetActive(false);  // returns once everything queued was freed
    EXPECT_FALSE(collector.IsBusy());
    EXPECT_EQ(collector.Total(), 5u);
    std::lock_guard<std::mutex> guard(log.lock);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, -3, 4}));
    for (uint32_t t : log.threads) EXPECT_NE(t, CurrentThreadId());
  }
}

TEST(GarbageCollector, SwitchedOffItFreesOnTheCallersThreadAtOnce) {
  TFreed log;
  TGarbageCollectorInstance collector;
  collector.SetActive(false);
  collector.Collect(MakeGarbage(std::make_unique<TTracked>(log, 7)));
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.order, (std::vector<int>{7}));
  EXPECT_EQ(log.threads, (std::vector<uint32_t>{CurrentThreadId()}));
}

// A destructor that needs the main thread while the main thread drains the collector.
class TSynchronizingGarbage {
public:
  explicit TSynchronizingGarbage(std::atomic<int>& aRan) : fRan(aRan) {}
  ~TSynchronizingGarbage() {
    TThreadEx::Synchronize("Release", [this] { ++fRan; });
  }

private:
  std::atomic<int>& fRan;
};

TEST(GarbageCollector, DrainingOnTheMainThreadLetsDestructorsSynchronize) {
  std::atomic<int> ran{0};
  TGarbageCollectorInstance collector;
  for (int i = 0; i < 3; ++i) collector.Collect(MakeGarbage(std::make_unique<TSynchronizingGarbage>(ran)));
  collector.SetActive(false);
  EXPECT_EQ(ran.load(), 3);
}

// The whole life of the service: registered, handed objects, finalized.
bool ServiceLifeGoesAsPlanned() {
  TUnitInitializer::ResetForTesting();
  RegisterRuntimeServices();
  TUnitInitializer::RegisterDone();
  TUnitInitializer::Initialize();
  TFreed log;
  std::vector<std::unique_ptr<TTracked>> list;
  for (int id : {1, 2, 3}) list.push_back(std::make_unique<TTracked>(log, id));
  TGarbageCollector::CollectList(list);
  TGarbageCollector::Collect(std::make_unique<TTracked>(log, 4));
  const bool listEmptied = list.empty();
  TUnitInitializer::Finalize();  // drains the queue before the collector goes
  bool refused = false;
  try {
    TGarbageCollector::Collect(std::make_unique<TTracked>(log, 5));
  } catch (const Exception& e) {
    refused = std::string(e.what()) == "You are too late, as I'm already gone...";
  }
  // The refused object was freed by its own handle on the way out.
  return listEmptied && refused && log.order == std::vector<int>{1, 2, 3, 4, 5};
}

TEST(GarbageCollector, TheServiceIsDrainedAtShutdownAndRefusedAfterwards) {
  // In a child process: it frees the process-wide services.
  EXPECT_EXIT(std::exit(ServiceLifeGoesAsPlanned() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Hands a part of itself over when freed, as a closed font hands over its glyph lists.
class THandingOverGarbage {
public:
  THandingOverGarbage(TFreed& aLog, int aId) : fLog(aLog), fId(aId) {}
  ~THandingOverGarbage() { TGarbageCollector::Collect(std::make_unique<TTracked>(fLog, fId + 100)); }

private:
  TFreed& fLog;
  int fId;
};

struct TSlowGarbage {
  ~TSlowGarbage() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

bool HandOversDuringTheLastFreeingAreFreed() {
  TUnitInitializer::ResetForTesting();
  RegisterRuntimeServices();
  TUnitInitializer::RegisterDone();
  TUnitInitializer::Initialize();
  TFreed log;
  // Keeps the collector's thread busy, so the two behind it are freed during the last drain.
  TGarbageCollector::Collect(std::make_unique<TSlowGarbage>());
  for (int id : {1, 2}) TGarbageCollector::Collect(std::make_unique<THandingOverGarbage>(log, id));
  TUnitInitializer::Finalize();
  std::lock_guard<std::mutex> guard(log.lock);
  return log.order == std::vector<int>{101, 102};
}

TEST(GarbageCollector, ObjectsHandedOverWhileItMovesOutAreFreedWithTheRest) {
  EXPECT_EXIT(std::exit(HandOversDuringTheLastFreeingAreFreed() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vf
