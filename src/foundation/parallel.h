// ParallelFor: independent pieces of one job run on the machine's cores,
// on threads started once and kept for later calls.
// The calling thread works too and returns when every piece is done; the
// first exception a piece raised is raised again then (the pieces not yet
// started are left out). Small jobs run on the calling thread alone.
#pragma once

#include <cstddef>
#include <functional>

namespace vf {

// aWork(i) for every i in [0, aCount), in any order and on any of up to
// MaxParallelWorkers() threads; aMinPerThread: the fewest pieces worth a
// thread of their own.
void ParallelFor(size_t aCount, const std::function<void(size_t)>& aWork, size_t aMinPerThread = 1);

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
