// All crossings between every pair of contours of the first 1,000 glyphs of
// a large font, segment pair by segment pair, as the overlap checks walk them.
// The outlines are read once with fontTools (bench_geometry_outlines.py) into
// a file in /tmp; the cubic form elevates every quadratic exactly.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/intersecting.h"
#include "geometryoutlines.h"

namespace {

using namespace vf;

// Counts the crossings between different contours of the same glyph and reports how many segment
// pairs are tested per second. LoadGlyphs turns the outline file into glyphs, contours and
// segments before timing starts, and Crossings picks the intersection routine that fits the two
// segment kinds. The quadratic and cubic benchmarks run the same loop over the same outlines, so
// their figures differ by the curve form alone.
constexpr int kGlyphCount = 1000;

enum class TKind { kLine, kQuadratic, kCubic };

struct TSegment {
  TKind Kind;
  // Filled from the front: a line uses two points, a quadratic three and a cubic four. The rest
  // stay unused, so Kind has to be checked before the points are read.
  TCoordinatePoint P[4];
};
using TContourSegments = std::vector<TSegment>;
using TGlyphContours = std::vector<TContourSegments>;

std::vector<TGlyphContours> LoadGlyphs(bool aCubic) {
  const std::string path = bench::OutlineFile(kGlyphCount, "segments");
  if (path.empty()) return {};
  std::vector<TGlyphContours> glyphs;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    // A line starting with "G " opens a glyph, and each later line is one contour of it. Lines
    // before the first such marker are dropped, because there is no glyph to hold them.
    if (line.rfind("G ", 0) == 0) {
      glyphs.emplace_back();
      continue;
    }
    if (glyphs.empty()) continue;
    std::istringstream words(line);
    TContourSegments contour;
    std::string kind;
    while (words >> kind) {
      TSegment s{kind == "L" ? TKind::kLine : TKind::kQuadratic, {}};
      // The letter decides how many coordinate pairs follow: L reads two points, Q three and any
      // other letter four. A wrong count would make the next letter be read from the middle of the
      // numbers.
      const int points = kind == "L" ? 2 : kind == "Q" ? 3 : 4;
      if (kind == "C") s.Kind = TKind::kCubic;
      for (int i = 0; i < points; ++i) words >> s.P[i].X >> s.P[i].Y;
      // Each inner control point lies two thirds of the way from an end point to the quadratic's
      // control point. With X values 0, 30 and 90 the cubic gets 0, 20, 50 and 90, and both forms
      // pass through 37.5 at the middle.
      if (aCubic && s.Kind == TKind::kQuadratic) {  // exact degree elevation
        const TCoordinatePoint p0 = s.P[0], p1 = s.P[1], p2 = s.P[2];
        s = {TKind::kCubic,
             {p0, {p0.X + 2 * (p1.X - p0.X) / 3, p0.Y + 2 * (p1.Y - p0.Y) / 3},
              {p2.X + 2 * (p1.X - p2.X) / 3, p2.Y + 2 * (p1.Y - p2.Y) / 3}, p2}};
      }
      contour.push_back(s);
    }
    glyphs.back().push_back(std::move(contour));
  }
  return glyphs;
}

TBezierQuadratic Quadratic(const TSegment& s) { return {s.P[0], s.P[1], s.P[2]}; }
TBezierCubic Cubic(const TSegment& s) { return {s.P[0], s.P[1], s.P[2], s.P[3]}; }
TLineDouble Line(const TSegment& s) { return {s.P[0], s.P[1]}; }

// Two lines give at most one crossing; the other cases return the number of matches found. The
// empty list aNone is passed wherever a routine takes a coordinate list.
size_t Crossings(const TSegment& a, const TSegment& b, const TCoordinateList& aNone) {
  if (a.Kind == TKind::kLine && b.Kind == TKind::kLine) {
    TCoordinatePoint p;
    return TIntersecting::IntersectingLines(Line(a), Line(b), aNone, p) ? 1 : 0;
  }
  if (a.Kind == TKind::kLine || b.Kind == TKind::kLine) {
    // The routines take the curve first and the line second, so the pair is put in that order
    // whichever way it arrived. Two lines have already returned, so one of the two is a curve.
    const TSegment& curve = a.Kind == TKind::kLine ? b : a;
    const TSegment& line = a.Kind == TKind::kLine ? a : b;
    TIntersectingLineBezier r;
    if (curve.Kind == TKind::kQuadratic)
      TIntersecting::IntersectingBezierWithDoubleLine(Quadratic(curve), Line(line), aNone, aNone, r);
    else TIntersecting::IntersectingBezierCubicWithDoubleLine(Cubic(curve), Line(line), aNone, aNone, r);
    return r.Match.size();
  }
  TIntersectingBeziers r;
  if (a.Kind == TKind::kQuadratic && b.Kind == TKind::kQuadratic)
    TIntersecting::IntersectingBeziers(Quadratic(a), Quadratic(b), aNone, aNone, r);
  else if (a.Kind == TKind::kCubic && b.Kind == TKind::kCubic)
    TIntersecting::IntersectingBeziersCubic(Cubic(a), Cubic(b), aNone, aNone, r);
  else if (a.Kind == TKind::kQuadratic)
    TIntersecting::IntersectingBezierQuadraticCubic(Quadratic(a), Cubic(b), aNone, aNone, r);
  else TIntersecting::IntersectingBezierQuadraticCubic(Quadratic(b), Cubic(a), aNone, aNone, r);
  return r.Match.size();
}

void AllContourCrossings(benchmark::State& state, bool aCubic) {
  const std::vector<TGlyphContours> glyphs = LoadGlyphs(aCubic);
  // Also catches a missing file, for which LoadGlyphs returns an empty list.
  if (glyphs.size() < kGlyphCount) {
    state.SkipWithError("outlines could not be read with fontTools");
    return;
  }
  const TCoordinateList none;
  size_t crossings = 0, pairs = 0;
  for (auto _ : state) {
    // Reset each round so that the counters describe one pass, not the sum of all rounds. Only
    // contours i < j are paired: contours of 4, 2 and 3 segments give 8 + 12 + 6 = 26 pairs, and a
    // glyph with a single contour gives none.
    crossings = pairs = 0;
    for (const TGlyphContours& g : glyphs)
      for (size_t i = 0; i < g.size(); ++i)
        for (size_t j = i + 1; j < g.size(); ++j)
          for (const TSegment& a : g[i])
            for (const TSegment& b : g[j]) {
              crossings += Crossings(a, b, none);
              ++pairs;
            }
    benchmark::DoNotOptimize(crossings);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["segment_pairs"] = static_cast<double>(pairs);
  state.counters["crossings"] = static_cast<double>(crossings);
  // The pair count is for one pass; this flag multiplies it by the iterations before dividing by
  // the time. One million pairs over 5 iterations in 2 seconds shows as 2.5 million per second.
  state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AllContourCrossingsQuadratic(benchmark::State& state) { AllContourCrossings(state, false); }
void BM_AllContourCrossingsCubic(benchmark::State& state) { AllContourCrossings(state, true); }
BENCHMARK(BM_AllContourCrossingsQuadratic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllContourCrossingsCubic)->Unit(benchmark::kMillisecond);

}  // namespace
