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

// [0, aCount) in runs of aRunLength consecutive indices that ParallelFor
// hands out (aMinRunsPerThread: the fewest runs worth a thread of their own):
// each run makes a scratch state of its own with aMakeState() and calls
// aWork(state, begin, end) once for its indices [begin, end). The runs depend
// on aCount and aRunLength alone, never on the threads, so a state that
// carries something from one index to the next gives the same results on
// every call. An exception from aMakeState or aWork ends its run and is
// raised again as ParallelFor raises it.
template <class TMakeState, class TWork>
void ParallelForRuns(size_t aCount, size_t aRunLength, TMakeState&& aMakeState, TWork&& aWork,
                     size_t aMinRunsPerThread = 1) {
  const size_t runLength = std::max<size_t>(aRunLength, 1);
  ParallelFor((aCount + runLength - 1) / runLength, [&](size_t aRun) {
    auto state = aMakeState();
    aWork(state, aRun * runLength, std::min(aCount, (aRun + 1) * runLength));
  }, aMinRunsPerThread);
}

// The glyphs worth a thread of their own in the per-glyph passes over a
// whole font: a smaller font is done on the calling thread faster than
// threads are started.
constexpr size_t kGlyphsPerThread = 4096;

// The same for passes that measure or encode every glyph's outline (some
// microseconds a glyph): the threads are kept between calls, so such a pass
// is worth sharing from a few hundred glyphs on.
constexpr size_t kOutlineGlyphsPerThread = 256;

// The glyphs a run of an outline pass (ParallelForRuns) takes: enough for a
// scratch state made per run to cost nothing, few enough that runs even out
// between the threads.
constexpr size_t kOutlineGlyphsPerRun = 256;

// The threads ParallelFor uses at most: the machine's hardware threads.
size_t MaxParallelWorkers();

}  // namespace vf
