// Interpolators: many glyphs interpolated at one location with their
// interpolators prepared, and the preparation of one glyph's interpolator
// (and the font metrics') in a large design space.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "../tests/variation/interpolatorspace.h"
#include "foundation/rounding.h"

namespace vf {
namespace {

using test::TInterpolationGlyph;
using test::TInterpolationSpace;

// The axis count given to TFont indexes this array, so it may be five at most.
constexpr const char* kTags[] = {"wght", "wdth", "opsz", "slnt", "GRAD"};

// Two contours of aPoints points each, shaped by the master's location.
void FillLayer(TGlyphLayerMaster& aLayer, const TVarTuple& aTuple, int aPoints, int aSeed) {
  double weight = 0;
  // Axes weigh differently so that swapped coordinates give different shapes: (1, 0) gives 1 and
  // (0, 1) gives 2. At weight 2 the radii are 340 and 190 and the advance is 780.
  for (int i = 0; i < aTuple.Count(); ++i) weight += (i + 1) * aTuple[i];
  for (int c = 0; c < 2; ++c) {
    TContour& contour = aLayer.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    const double r = (c == 0 ? 300 : 150) + 20 * weight;
    for (int k = 0; k < aPoints; ++k) {
      const double a = 2 * M_PI * k / aPoints;
      contour.AddNewPointDouble(350 + r * std::cos(a) + aSeed % 7, 350 + r * std::sin(a), k % 2 == 0);
    }
  }
  aLayer.Outline().Elements().NotifyChanged();
  aLayer.Metrics().InitAW(700 + 40 * weight);
}

// The glyphs are built on space, so space is declared first and destroyed last.
struct TFont {
  TFont(int aAxes, int aMasters, int aGlyphs, int aPoints) {
    for (int i = 0; i < aAxes; ++i) space.AddAxis(kTags[i], 0, 100, 200);
    // The fixed seed gives every run the same masters, which keeps timings comparable.
    std::mt19937 random(15);
    std::uniform_real_distribution<double> coordinate(-1, 1);
    space.fMasters.AddDefault();
    // Draws until enough distinct locations exist. Coordinates snap to quarters (0.3 becomes
    // 0.25), leaving nine values an axis, so two axes offer only 81 locations and asking for many
    // more would never end.
    while (space.fMasters.Count() < aMasters) {
      TVarTuple t;
      for (int i = 0; i < aAxes; ++i) t.Add(std::round(coordinate(random) * 4) / 4);
      TFontMaster* existing = nullptr;
      // A location already taken is dropped and drawn again. The x-height follows the first axis:
      // -0.75 gives 425.
      if (!space.fMasters.FindByTuple(t, existing))
        space.fMasters.AddMaster(t).Metrics().f_xhgt = 500 + Round32(100 * t[0]);
    }
    for (int g = 0; g < aGlyphs; ++g) {
      glyphs.push_back(std::make_unique<TInterpolationGlyph>(space));
      for (int m = 0; m < space.fMasters.Count(); ++m) {
        TFontMaster& master = space.fMasters[m];
        FillLayer(glyphs.back()->fLayers.AddMaster(&master), master.GetTuple(), aPoints, g);
      }
    }
  }
  TInterpolationSpace space;
  std::vector<std::unique_ptr<TInterpolationGlyph>> glyphs;
};

void BM_Interpolate5000GlyphsAtOneLocation(benchmark::State& state) {
  TFont font(2, 4, 5000, 24);
  TVarTuple location;
  // Neither 0.3 nor 0.6 is a multiple of a quarter, so no randomly placed master sits at this
  // location.
  location.Add(0.3);
  location.Add(0.6);
  for (auto& g : font.glyphs) test::InterpolateAt(g->fLayers, location);  // prepares every interpolator
  for (auto _ : state)
    for (auto& g : font.glyphs) benchmark::DoNotOptimize(test::InterpolateAt(g->fLayers, location));
  // The 5000 repeats the glyph count given to TFont above; change both together.
  state.counters["glyphs/s"] = benchmark::Counter(5000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Interpolate5000GlyphsAtOneLocation)->Unit(benchmark::kMillisecond);

void BM_Prepare5Axes30Masters(benchmark::State& state) {
  TFont font(5, 30, 1, 24);
  TGlyphLayers& layers = font.glyphs.front()->fLayers;
  // Both interpolators are made anew in each iteration, so Prepare finds nothing left from the
  // previous one.
  for (auto _ : state) {
    TGlyphLayerInterpolator glyph(font.space.fAxes, layers);
    glyph.Prepare();
    TFontMetricsInterpolator metrics(font.space.fAxes, font.space.fMasters);
    metrics.Prepare();
    benchmark::DoNotOptimize(glyph.TupleVariationHeaders().Count() + metrics.FontMetricsHeaders().Count());
  }
}
BENCHMARK(BM_Prepare5Axes30Masters)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vf
