/*
 * Checks the process-wide list of threads through its text output. Entries stay in the list after
 * their thread has ended, so the tests search from the newest line backwards or compare counts
 * relative to a starting value.
 */
#include "foundation/threadlist.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/threadnames.h"

namespace vf {
namespace {

std::string LineOf(const std::string& aName) {
  std::vector<std::string> lines;
  TThreadList::Output(lines);
  for (auto l = lines.rbegin(); l != lines.rend(); ++l)  // the newest entry of this name
    if (l->find(" : " + aName + " - ") != std::string::npos) return *l;
  return {};
}

TEST(ThreadList, ABlockedThreadShowsSinceWhenAndWhy) {
  int marker = 0;
  std::thread([&] {
    TThreadList::AddThread(&marker, CurrentThreadId(), "Blocker");
    TThreadList::SetThreadState(CurrentThreadId(), TThreadExWaitState::wsRunning, "Running");
    TThreadList::SetThreadWaitState(true, "Synchronizing...");
  }).join();
  const std::string line = LineOf("Blocker");
  // "0000ABCD : Blocker - Running (since 2026-01-02 03:04:05:678) : Running - Blocked (since ...) : Synchronizing..."
  ASSERT_FALSE(line.empty());
  // The line opens with an eight-digit thread id, so the name part starts at 8.
  EXPECT_EQ(line.find(" : Blocker - Running (since "), 8u) << line;
  // The part from the first separator to "(since " is 28 characters long and the timestamp 23, so
  // the blocked part begins at 59.
  EXPECT_EQ(line.find(") : Running - Blocked (since "), 8u + 28 + 23) << line;
  EXPECT_EQ(line.substr(line.size() - 20), ") : Synchronizing...");
  EXPECT_NE(LineOf("MainVCL"), "");
}

TEST(ThreadList, AThreadObjectIsEnteredAgainOnlyAfterItTerminated) {
  // The list keeps its entries between repeated runs in one process, so each run takes the next
  // marker and a new id.
  static int markers[100];
  static int run = 0;
  int& marker = markers[run % 100];
  const uint32_t id = 70000 + run++;
  auto count = [] {
    std::vector<std::string> lines;
    TThreadList::Output(lines);
    return lines.size();
  };
  const size_t before = count();
  TThreadList::AddThread(&marker, id, "Twice");
  // The same object is still registered and not terminated, so this call adds nothing.
  TThreadList::AddThread(&marker, id, "Twice");
  EXPECT_EQ(count(), before + 1);
  TThreadList::SetThreadState(id, TThreadExWaitState::wsTerminated, "Destroyed");
  TThreadList::AddThread(&marker, id, "Twice");
  EXPECT_EQ(count(), before + 2);
}

}  // namespace
}  // namespace vf
