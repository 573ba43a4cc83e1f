#include "foundation/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vf {
namespace {

// Every piece runs exactly once, for counts below, at and far above the
// threads and the runs they are handed out in, the small ones on the caller.
TEST(ParallelFor, EveryPieceRunsOnce) {
  for (const size_t count : {size_t{1}, size_t{2}, size_t{7}, size_t{64}, size_t{1000}, size_t{65535}})
    for (const size_t minPerThread : {size_t{1}, size_t{16}, kGlyphsPerThread}) {
      std::vector<std::atomic<int>> runs(count);
      ParallelFor(count, [&](size_t i) { runs[i].fetch_add(1); }, minPerThread);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " " << minPerThread << " " << i;
    }
  ParallelFor(0, [](size_t) { FAIL(); });
}

// The runs cover every index once, each run at most the run size and
// starting at a multiple of it.
TEST(ParallelForRuns, EveryIndexIsInOneRunOfAtMostTheRunSize) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{257}, size_t{65535}})
    for (const size_t run : {size_t{1}, size_t{7}, size_t{256}}) {
      std::vector<std::atomic<int>> seen(count);
      std::atomic<bool> wrong{false};
      ParallelForRuns(count, run, [&](size_t aFirst, size_t aLast) {
        if (aFirst % run != 0 || aLast <= aFirst || aLast - aFirst > run || (aLast - aFirst < run && aLast != count))
          wrong = true;
        for (size_t i = aFirst; i < aLast; ++i) seen[i].fetch_add(1);
      }, 2);
      EXPECT_FALSE(wrong.load()) << count << " " << run;
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << count << " " << run << " " << i;
    }
}

// The first error is raised on the caller after every started piece has
// ended; pieces not yet started are left out, and the pool works on after.
TEST(ParallelFor, AnErrorIsRaisedOnTheCallerAndLaterPiecesAreLeftOut) {
  std::atomic<size_t> ran{0};
  std::atomic<int> running{0};
  bool overlap = false;
  try {
    ParallelFor(100000, [&](size_t i) {
      ++running;
      ++ran;
      if (i == 10) {
        --running;
        throw std::runtime_error("piece 10");
      }
      --running;
    });
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "piece 10");
    overlap = running.load() != 0;
  }
  EXPECT_FALSE(overlap) << "a piece still ran after the call returned";
  EXPECT_LT(ran.load(), size_t{100000});
  std::atomic<size_t> after{0};
  ParallelFor(1000, [&](size_t) { ++after; });
  EXPECT_EQ(after.load(), size_t{1000});
}

// A piece may itself run a ParallelFor, and threads of their own may call
// it at the same time: nothing waits for ever and every piece runs once.
TEST(ParallelFor, NestedAndConcurrentCallsFinish) {
  constexpr size_t kOuter = 64, kInner = 200;
  std::vector<std::atomic<int>> runs(kOuter * kInner);
  const auto nested = [&] {
    ParallelFor(kOuter, [&](size_t o) {
      ParallelFor(kInner, [&](size_t i) { runs[o * kInner + i].fetch_add(1); });
    });
  };
  std::thread other(nested);
  nested();
  other.join();
  for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 2) << i;
}

}  // namespace
}  // namespace vf
