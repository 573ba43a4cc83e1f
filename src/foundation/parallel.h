// ParallelFor: independent pieces of one job run on the machine's cores,
// on threads started once and kept for later calls.
// The calling thread works too and returns when every piece is done; the
// first exception a piece raised is raised again then (the pieces not yet
// started are left out). Small jobs run on the calling thread alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace vf {

// aWork(i) for every i in [0, aCount), in any order and on any of up to
// MaxParallelWorkers() threads; aMinPerThread: the fewest pieces worth a
// thread of their own.
void ParallelFor(size_t aCount, const std::function<void(size_t)>& aWork, size_t aMinPerThread = 1);

// aWork(aFirst, aLast) for each run [aFirst, aLast) of aRun consecutive
// indexes (the last one shorter) covering [0, aCount), the runs handed out
// as ParallelFor's pieces: for work that makes its scratch once a run.
// aMinRunsPerThread: the fewest runs worth a thread of their own.
inline void ParallelForRuns(size_t aCount, size_t aRun, const std::function<void(size_t, size_t)>& aWork,
                            size_t aMinRunsPerThread = 1) {
  const size_t run = std::max<size_t>(aRun, 1);
  ParallelFor((aCount + run - 1) / run, [&](size_t aIndex) { aWork(aIndex * run, std::min(aCount, (aIndex + 1) * run)); },
              aMinRunsPerThread);
}

// The glyphs worth a thread of their own in the per-glyph passes over a
// whole font: a smaller font is done on the calling thread faster than
// threads are started.
constexpr size_t kGlyphsPerThread = 4096;

// The same for passes that measure or encode every glyph's outline (some
// microseconds a glyph): the threads are kept between calls, so such a pass
// is worth sharing from a few hundred glyphs on.
constexpr size_t kOutlineGlyphsPerThread = 256;

// The threads ParallelFor uses at most: the machine's hardware threads.
size_t MaxParallelWorkers();

}  // namespace vf
