/*
 * Checks that the thread manager hands out object ids without repeats or gaps when several threads
 * register at once, and that its records carry the right names. Records are caught through a sink
 * that the test installs and removes again. Two name limits are covered: the system's limit for
 * thread names and the manager's own for recorded names.
 */
#include "app/threadmanager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/threadnames.h"

namespace vf {
namespace {

// Adds nothing to its base; its class name is what the second name of an object's record is
// expected to show.
class TSampleObject : public TObjectEx {};

TEST(ThreadManager, ObjectIdsAreUniqueAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  TSampleObject object;
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends to its own list, and the outer vector already has its full size, so no
      // lock is needed.
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(TThreadManager::RegisterObject(object, "sample"));
    });
  for (auto& thread : threads) thread.join();
  std::set<uint32_t> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  // 8 * 500 distinct ids spanning exactly 4000 values leave no gap.
  EXPECT_EQ(*all.rbegin() - *all.begin() + 1, static_cast<uint32_t>(kThreads * kPerThread));
  EXPECT_EQ(TThreadManager::RegisterObject(object, "next"), *all.rbegin() + 1);
}

TEST(ThreadManager, RecordsNameThreadsAndObjectsWithinTheirLimits) {
  std::mutex lock;
  std::vector<TThreadManagerRecord> records;
  TThreadManager::SetRecordSink([&](const TThreadManagerRecord& aRecord) {
    // The sink is called on the registering thread, which here is first the worker and then the
    // test's own.
    std::lock_guard<std::mutex> guard(lock);
    records.push_back(aRecord);
  });
  // 14 ASCII characters and a two-byte character across the system's 15.
  const std::string longName = "TimerManagerTh\xC3\xA9read";
  uint32_t workerId = 0;
  std::string workerName;
  std::thread worker([&] {
    TThreadManager::RegisterThread(longName);
    workerId = CurrentThreadId();
    workerName = CurrentThreadName();
  });
  worker.join();
  TSampleObject object;
  const uint32_t id = TThreadManager::RegisterObject(object, std::string(300, 'n'));
  // The sink refers to local variables, so it must be removed before they go out of scope.
  TThreadManager::SetRecordSink(nullptr);

  // The name has 14 + 2 bytes before "read". A cut at 15 would split the two-byte character, so
  // the system's name stops at 14 while the record below keeps the full text.
  EXPECT_EQ(workerName, "TimerManagerTh");
  EXPECT_NE(workerId, CurrentThreadId());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fKind, TThreadManagerRecordKind::rkThread);
  EXPECT_EQ(records[0].fThreadId, workerId);
  EXPECT_EQ(records[0].fName1, longName);
  EXPECT_EQ(records[1].fKind, TThreadManagerRecordKind::rkSynchronisationObject);
  EXPECT_EQ(records[1].fObjectId, id);
  EXPECT_EQ(records[1].fObject, &object);
  EXPECT_EQ(records[1].fName1, std::string(kThreadManagerNameLength, 'n'));
  EXPECT_EQ(records[1].fName2, "TSampleObject");
}

}  // namespace
}  // namespace vf
