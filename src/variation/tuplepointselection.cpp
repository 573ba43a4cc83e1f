/*
 * Picks the point numbers a glyph tuple has to list and packs the deltas that go with them.
 * BuildTuplePoints walks the contours and, when spans are wanted, leaves out points whose delta
 * InferredDelta rebuilds from listed neighbours. CollectTupleDeltas turns a finished list into
 * packed X and Y values, and TupleDataSize runs the same step just to measure it. Positions count
 * contour by contour with everything else after them, so deltas and contours must describe the
 * same outline.
 */
#include "variation/tuplepointselection.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "fontdata/streamprimitives.h"
#include "geometry/contour.h"

namespace vf {

namespace {

constexpr int cMaxSpan = 64;
// A span counts both its ends, so three points is the shortest one that leaves an inner point to
// omit.
constexpr int cMinSpan = 3;

bool Active(const TCoordinatePoint& d) { return d.X != 0 || d.Y != 0; }

// One contour of the glyph with its deltas, positions base .. base + N - 1.
class TContourSpans {
public:
  TContourSpans(const TContour& aContour, const TCoordinatePointList& aDeltas, int aBase)
      : fContour(aContour), fDeltas(aDeltas), fBase(aBase), fCount(aContour.Count()) {}

  int Wrap(int i) const { return fContour.RealIndex(i); }
  const TCoordinatePoint& Delta(int i) const { return fDeltas[static_cast<size_t>(fBase + Wrap(i))]; }
  const TCoordinatePoint& Coordinate(int i) const { return fContour[Wrap(i)]->Coordinate; }

  // Every point strictly between a and b (forward, wrapping) gets its own
  // delta back by inference from a and b, whose coordinates count rounded.
  bool Reproducible(int a, int b) const {
    const TCoordinatePoint c1 = Coordinate(a).Round(), c2 = Coordinate(b).Round();
    const TCoordinatePoint &d1 = Delta(a), &d2 = Delta(b);
    for (int k = Wrap(a + 1); k != Wrap(b); k = Wrap(k + 1)) {
      const TCoordinatePoint& p = Coordinate(k);
      const TCoordinatePoint& own = Delta(k);
      if (!FuzzyEqual(InferredDelta(c1.X, c2.X, p.X, d1.X, d2.X), own.X)) return false;
      if (!FuzzyEqual(InferredDelta(c1.Y, c2.Y, p.Y, d1.Y, d2.Y), own.Y)) return false;
    }
    return true;
  }

  // Lists the span ends and every point no span covers; false when the
  // contour has no span at all.
  bool Cover(std::vector<int>& aList) const {
    // The longest span anywhere on the contour fixes where the walk begins. It holds at most
    // fCount - 1 points so that its two ends differ, which means a contour of three points has no
    // span.
    int s0 = -1, e0 = -1;
    for (int n = std::min(fCount - 1, cMaxSpan); n >= cMinSpan && s0 < 0; --n)
      for (int s = 0; s < fCount; ++s)
        if (Reproducible(s, s + n - 1)) {
          s0 = s;
          e0 = Wrap(s + n - 1);
          break;
        }
    if (s0 < 0) return false;
    int c = e0;
    for (;;) {
      const int m = fContour.NumberOfPointsInRange(c, s0);
      // Offsets from c of the best next span's start and end.
      int bestStart = -1, bestEnd = -1;
      // Longer spans are tried first, and a later one replaces the best only if it ends at or
      // before the best one's start. With a best span at offsets 5 to 9, one at 1 to 4 takes over,
      // while one at 3 to 6 is rejected.
      for (int n = std::min(m, cMaxSpan); n >= cMinSpan; --n)
        for (int o = 0; o + n - 1 <= m - 1; ++o)
          if ((bestStart < 0 || bestStart >= o + n - 1) && Reproducible(c + o, c + o + n - 1)) {
            bestStart = o;
            bestEnd = o + n - 1;
          }
      // Points up to the span's start are listed here, its inner points are skipped, and its end
      // is listed as offset 0 of the next round.
      const int last = bestStart >= 0 ? bestStart : m - 1;
      for (int o = 0; o <= last; ++o) aList.push_back(fBase + Wrap(c + o));
      if (bestStart < 0) return true;
      c = Wrap(c + bestEnd);
    }
  }

private:
  const TContour& fContour;
  const TCoordinatePointList& fDeltas;
  int fBase;
  int fCount;
};

}  // namespace

double InferredDelta(double c1, double c2, double p, double d1, double d2) {
  // Ends at the same coordinate would make the division by c2 - c1 below fail, so unequal deltas
  // yield 0 here.
  if (FuzzyEqual(c1, c2)) return FuzzyEqual(d1, d2) ? d1 : 0;
  if (FuzzyLessOrEqual(p, c1) && FuzzyLessOrEqual(p, c2)) return FuzzyLess(c1, c2) ? d1 : d2;
  if (FuzzyGreaterOrEqual(p, c1) && FuzzyGreaterOrEqual(p, c2)) return FuzzyGreater(c1, c2) ? d1 : d2;
  // For c1 = 0, c2 = 100, p = 25, d1 = 10 and d2 = 20, t is 0.25 and the value 12.5 rounds to the
  // even 12.
  const double t = (p - c1) / (c2 - c1);
  return RoundHalfEven(d1 * (1 - t) + d2 * t);
}

void BuildTuplePoints(const TTuplePointSource& aSource, bool aWithSpans, TPackedPointNumbers& aPoints) {
  const TCoordinatePointList& deltas = aSource.fDeltas;
  std::vector<int> list;
  size_t after = 0;  // the first position after the contour points
  if (aSource.fContours) {
    for (const TContour* contour : *aSource.fContours) {
      const int base = static_cast<int>(after);
      const int n = contour->Count();
      after += static_cast<size_t>(n);
      if (after > deltas.size())
        throw EArgumentOutOfRangeException(SafeFormat(
            "Argument out of range: %d deltas for a glyph of at least %d points", {deltas.size(), after}));
      const auto first = deltas.begin() + base, end = deltas.begin() + base + n;
      // An empty contour leaves here too, so *first below is not read without a point.
      if (std::none_of(first, end, Active)) continue;
      if (std::all_of(first, end, [&](const TCoordinatePoint& d) { return d.IsEqual(*first); })) {
        // One listed point is enough for a contour that shifts as a whole, because inference from
        // a single reference gives its delta to the others.
        list.push_back(base);
        continue;
      }
      if (aWithSpans && TContourSpans(*contour, deltas, base).Cover(list)) continue;
      for (int i = 0; i < n; ++i) list.push_back(base + i);
    }
    // Cover starts wherever the longest span lies, so its numbers can wrap past the contour's end
    // and come out of order.
    std::sort(list.begin(), list.end());
  }
  for (size_t i = after; i < deltas.size(); ++i)
    if (Active(deltas[i])) list.push_back(static_cast<int>(i));
  for (int p : list) aPoints.Add(p);
}

void CollectTupleDeltas(const TCoordinatePointList& aDeltas, const TPackedPointNumbers& aPoints, double aLow,
                        double aHigh, TPackedDeltas& aX, TPackedDeltas& aY) {
  const auto add = [&](size_t i) {
    aX.Add(static_cast<int32_t>(std::clamp(RoundHalfEven(aDeltas[i].X), aLow, aHigh)));
    aY.Add(static_cast<int32_t>(std::clamp(RoundHalfEven(aDeltas[i].Y), aLow, aHigh)));
  };
  if (aPoints.UseAll()) {
    for (size_t i = 0; i < aDeltas.size(); ++i) add(i);
    return;
  }
  for (int32_t p : aPoints) {
    if (p < 0 || static_cast<size_t>(p) >= aDeltas.size())
      throw EArgumentOutOfRangeException(
          SafeFormat("Argument out of range: point number %d, %d deltas", {p, aDeltas.size()}));
    add(static_cast<size_t>(p));
  }
}

int TupleDataSize(const TCoordinatePointList& aDeltas, const TPackedPointNumbers& aPoints) {
  // Values beyond 16 bits are measured as words; writing them is refused.
  TPackedDeltas xs, ys;
  CollectTupleDeltas(aDeltas, aPoints, -32768.0, 32767.0, xs, ys);
  return xs.CalcDataSize() + ys.CalcDataSize();
}

int ChooseTupleCandidate(int aTotal0, int aTotal1, int aTotal2) {
  if (aTotal1 >= aTotal0 && aTotal2 >= aTotal0) return 0;
  if (aTotal0 >= aTotal1 && aTotal2 >= aTotal1) return 1;
  return 2;
}

}  // namespace vf
