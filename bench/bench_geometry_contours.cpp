// Extreme-point insertion and outline validation over a font of 65,000
// glyphs: the 6,892 outlined glyphs of a large font read with fontTools,
// repeated with small offsets until there are 65,000.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/contour.h"
#include "geometry/curveconversion.h"
#include "geometryoutlines.h"

namespace {

using namespace vf;

// Measures extreme-point insertion and outline checks over 65,000 glyphs, each in quadratic and in
// cubic form. Glyphs builds the set for a curve kind on first use and keeps it, so the insertion
// and validation benchmarks of one kind work on the same contours. That sharing requires the
// cached contours to stay unchanged: insertion works on copies, while validation calls its checks
// on the cached contours directly. An empty set means the outlines could not be read, and the
// benchmark skips.
constexpr int kGlyphs = 65000;

using TGlyph = std::vector<std::unique_ptr<TContour>>;

// The font's glyphs, then copies moved by a few units each round.
const std::vector<TGlyph>& Glyphs(TBezierCurve aKind) {
  static std::vector<TGlyph> quadratic, cubic;
  std::vector<TGlyph>& glyphs = aKind == TBezierCurve::bcQuadraticTTF ? quadratic : cubic;
  // Only a filled cache returns early, so after a failed read the next call tries again.
  if (!glyphs.empty()) return glyphs;
  const std::string path = bench::OutlineFile(100000, "points");
  if (path.empty()) return glyphs;
  std::vector<TGlyph> source;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("G ", 0) == 0) {
      source.emplace_back();
      continue;
    }
    auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    std::istringstream words(line);
    // A trailing "o" on the y value marks the point: "120 -35o" gives x 120, y -35 and false as
    // the last argument, since stod stops at the letter. y is therefore kept as text until both
    // parts are taken.
    std::string x, y;
    while (words >> x >> y) c->AddNewPointDouble(std::stod(x), std::stod(y), y.back() != 'o');
    source.back().push_back(std::move(c));
  }
  if (source.empty()) return glyphs;
  for (int g = 0; g < kGlyphs; ++g) {
    const TGlyph& from = source[g % source.size()];
    // The division is between integers, so the shift grows once per full round of the source. With
    // 6,892 source glyphs, glyph 6891 moves by 0, glyph 6892 by 3 and glyph 64999 by 27 units, to
    // the right and down.
    const double shift = 3.0 * (g / source.size());
    TGlyph glyph;
    for (const auto& c : from) {
      auto copy = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
      copy->Assign(*c);
      copy->MovePoints(shift, -shift);
      if (aKind == TBezierCurve::bcCubicCFF) {  // the same outline, exactly, in cubic form
        auto elevated = std::make_unique<TContour>(TBezierCurve::bcCubicCFF);
        // The cubic contour is rebuilt from the segments after the shift, so both forms have the
        // same position. A straight segment adds only its start point, as its end comes in as the
        // start of the following segment.
        copy->IterateSegments([&](const TContourSegment& s, bool&) {
          if (s.SegmentType == TSegmentType::stQuadratic) {
            TBezierCubic b;
            QuadToCubicBezier(s.fPoint1, s.fPoint2, s.fPoint3, b);
            elevated->AddCubicABC(b);
          } else {
            elevated->AddNewCoordinatePoint(s.fPoint1, true);
          }
        });
        copy = std::move(elevated);
      }
      glyph.push_back(std::move(copy));
    }
    glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

// Counts the points before insertion, as the cached contours are never the ones edited.
size_t PointCount(const std::vector<TGlyph>& aGlyphs) {
  size_t n = 0;
  for (const TGlyph& g : aGlyphs)
    for (const auto& c : g) n += c->Count();
  return n;
}

void InsertExtremes(benchmark::State& state, TBezierCurve aKind) {
  const std::vector<TGlyph>& glyphs = Glyphs(aKind);
  if (glyphs.empty()) {
    state.SkipWithError("outlines could not be read with fontTools");
    return;
  }
  size_t inserted = 0;
  for (auto _ : state) {
    inserted = 0;
    for (const TGlyph& g : glyphs)
      for (const auto& c : g) {
        // Insertion changes the contour, so each round starts from a new copy; otherwise later
        // rounds would find the extremes already in place. The copying is part of the measured
        // time.
        TContour work(c->BezierCurve());
        work.Assign(*c);
        // The growth is the difference in point count: a contour going from 12 to 14 points adds
        // 2. Nothing is added when the call returns false.
        if (work.InsertOnCurveExtremePoints(true, nullptr, true, false, {})) inserted += work.Count() - c->Count();
      }
    benchmark::DoNotOptimize(inserted);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["points"] = static_cast<double>(PointCount(glyphs));
  state.counters["points_added"] = static_cast<double>(inserted);
}

// The outline checks of the validation: redundant and suspicious points,
// duplicate knots and the direction of every contour.
class TCountingSelection : public IPointSelection {
public:
  void Clear() override { fCount = 0; }
  // Both arguments are dropped and only the calls are counted, so a point reported twice counts
  // twice.
  void AddSelection(int32_t, int32_t) override { ++fCount; }
  void SortByIndex() override {}
  int32_t Count() const override { return fCount; }
  // No indices are stored, so 0 is returned whatever is asked; only Count() carries a result.
  int32_t PointIndex(int32_t) const override { return 0; }

private:
  int32_t fCount = 0;
};

void Validate(benchmark::State& state, TBezierCurve aKind) {
  const std::vector<TGlyph>& glyphs = Glyphs(aKind);
  if (glyphs.empty()) {
    state.SkipWithError("outlines could not be read with fontTools");
    return;
  }
  size_t findings = 0, clockwise = 0;
  for (auto _ : state) {
    // New counters each round keep the findings to a single pass.
    TCountingSelection redundant, suspicious, knots;
    clockwise = 0;
    for (const TGlyph& g : glyphs)
      for (size_t i = 0; i < g.size(); ++i) {
        g[i]->CheckRedundantPoints(int32_t(i), &redundant, &suspicious, false, false, 0, 0);
        g[i]->CheckDuplicateKnots(int32_t(i), &knots);
        // The comparison adds 1 for a clockwise contour and 0 for any other result.
        clockwise += g[i]->TryGetContourDirection() == TContourDirection::cdClockwise;
      }
    // The three lists are summed without comparing them, so one point found by two checks counts
    // as two findings.
    findings = redundant.Count() + suspicious.Count() + knots.Count();
    benchmark::DoNotOptimize(findings);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["clockwise"] = static_cast<double>(clockwise);
}

void BM_InsertExtremesQuadratic(benchmark::State& s) { InsertExtremes(s, TBezierCurve::bcQuadraticTTF); }
void BM_InsertExtremesCubic(benchmark::State& s) { InsertExtremes(s, TBezierCurve::bcCubicCFF); }
void BM_ValidateQuadratic(benchmark::State& s) { Validate(s, TBezierCurve::bcQuadraticTTF); }
void BM_ValidateCubic(benchmark::State& s) { Validate(s, TBezierCurve::bcCubicCFF); }
BENCHMARK(BM_InsertExtremesQuadratic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertExtremesCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateQuadratic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateCubic)->Unit(benchmark::kMillisecond);

}  // namespace
