#include "foundation/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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

// ParallelForRuns: every index is in one run, runs are consecutive indices
// of the given length (the last one shorter), and each run has one state of
// its own made at its start: which indices share a state is the same on
// every call, whatever the threads.
TEST(ParallelForRuns, EveryIndexOnceWithOneStatePerRun) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{257}, size_t{10000}})
    for (const size_t runLength : {size_t{1}, size_t{7}, size_t{256}}) {
      std::atomic<size_t> made{0};
      std::vector<std::atomic<int>> runs(count);
      std::vector<size_t> firstOfState(count);  // the first index its state worked on
      struct TState {
        size_t First = SIZE_MAX;
      };
      ParallelForRuns(count, runLength, [&] { ++made; return TState(); },
                      [&](TState& aState, size_t aBegin, size_t aEnd) {
        EXPECT_EQ(aState.First, SIZE_MAX) << "a state is used by two runs";
        EXPECT_LT(aBegin, aEnd);
        aState.First = aBegin;
        for (size_t i = aBegin; i < aEnd; ++i) {
          runs[i].fetch_add(1);
          firstOfState[i] = aState.First;
        }
      }, 2);
      EXPECT_EQ(made.load(), (count + runLength - 1) / runLength) << count << " " << runLength;
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(runs[i].load(), 1) << count << " " << runLength << " " << i;
        ASSERT_EQ(firstOfState[i], i / runLength * runLength) << count << " " << runLength << " " << i;
      }
    }
}

// A state that cannot be copied or moved is made in place; an error from
// the work or from making a state reaches the caller, later runs are left
// out, and the pool works on after.
TEST(ParallelForRuns, StatesStayInPlaceAndErrorsReachTheCaller) {
  struct TFixed {
    explicit TFixed(int aValue) : Value(aValue) {}
    TFixed(const TFixed&) = delete;
    TFixed& operator=(const TFixed&) = delete;
    int Value;
  };
  std::atomic<size_t> sum{0};
  ParallelForRuns(1000, 16, [] { return TFixed(3); }, [&](TFixed& aState, size_t aBegin, size_t aEnd) {
    sum += aState.Value * (aEnd - aBegin);
  });
  EXPECT_EQ(sum.load(), size_t{3000});

  std::atomic<size_t> worked{0};
  EXPECT_THROW(ParallelForRuns(100000, 16, [] { return 0; }, [&](int&, size_t aBegin, size_t) {
    ++worked;
    if (aBegin == 640) throw std::runtime_error("run 40");
  }), std::runtime_error);
  EXPECT_LT(worked.load(), size_t{100000 / 16});
  std::atomic<size_t> made{0};
  try {
    ParallelForRuns(100000, 16, [&] {
      if (made.fetch_add(1) == 3) throw std::runtime_error("state 3");
      return 0;
    }, [](int&, size_t, size_t) {});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "state 3");
  }
  EXPECT_LT(made.load(), size_t{100000 / 16});
  std::atomic<size_t> after{0};
  ParallelForRuns(1000, 16, [] { return 0; }, [&](int&, size_t aBegin, size_t aEnd) { after += aEnd - aBegin; });
  EXPECT_EQ(after.load(), size_t{1000});
}

}  // namespace
}  // namespace vf
