// Packing and unpacking the deltas of a glyph tuple, and choosing the points
// a tuple lists on a contour of 200 points (the span search is the costly part).
// User-to-normalized conversion through an axis with seven value maps (the
// path every slider position and instance location takes), and metric
// formula evaluation with a trivial name resolver.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/metricsexpression.h"
#include "variation/packeddeltas.h"
#include "variation/tuplepointselection.h"
#include "variation/variationaxes.h"

namespace {

using namespace vf;
vf::TPackedDeltas RandomDeltas(int aCount) {
  std::mt19937 random(7);
  vf::TPackedDeltas d;
  for (int i = 0; i < aCount; ++i) {
    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
    d.Add(pick < 3 ? 0 : pick < 9 ? std::uniform_int_distribution<int>(-60, 60)(random) : 400 + pick);
  }
  return d;
}

void BM_PackDeltas(benchmark::State& state) {
  const vf::TPackedDeltas d = RandomDeltas(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vf::TMemoryStream s;
    d.SaveToStream(s);
    benchmark::DoNotOptimize(s.Size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackDeltas)->Arg(200)->Arg(2000);

void BM_UnpackDeltas(benchmark::State& state) {
  const vf::TPackedDeltas d = RandomDeltas(static_cast<int>(state.range(0)));
  vf::TMemoryStream s;
  d.SaveToStream(s);
  const std::vector<uint8_t> bytes = s.Bytes();
  for (auto _ : state) {
    vf::TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    vf::TPackedDeltas back;
    back.LoadFromStream(in, static_cast<int>(state.range(0)) / 2);
    benchmark::DoNotOptimize(back.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnpackDeltas)->Arg(200)->Arg(2000);

// A circle-like contour whose deltas grow smoothly: many spans to find.
void BM_TuplePointsWithSpans(benchmark::State& state) {
  vf::TContour contour(vf::TBezierCurve::bcQuadraticTTF);
  vf::TCoordinatePointList deltas;
  for (int i = 0; i < 200; ++i) {
    const double a = i * 6.283185307179586 / 200;
    contour.AddNewPointDouble(std::round(500 * std::cos(a)), std::round(500 * std::sin(a)), i % 2 == 0);
    deltas.push_back({std::round(20 * std::cos(a)), std::round(7 * std::sin(3 * a))});
  }
  for (int i = 0; i < 4; ++i) deltas.push_back({0, 0});
  const std::vector<const vf::TContour*> contours{&contour};
  for (auto _ : state) {
    vf::TPackedPointNumbers points;
    vf::BuildTuplePoints({&contours, deltas}, true, points);
    benchmark::DoNotOptimize(points.Count());
  }
}
BENCHMARK(BM_TuplePointsWithSpans);




void BM_UserToNormalizedWithMaps(benchmark::State& state) {
  TVariationAxis axis;
  axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  axis.SetMappingsString("100 100 | 200 150 | 300 260 | 400 400 | 500 480 | 700 720 | 900 900");
  double v = 100, sum = 0;
  for (auto _ : state) {
    sum += axis.UserToNormalized(v);
    v = v >= 900 ? 100 : v + 0.37;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UserToNormalizedWithMaps);

void BM_MetricFormula(benchmark::State& state) {
  TBasicExpression e(
      [](TBasicExpression&, TExpressionDestination, const std::string&, const std::vector<std::string>& aParams,
         bool& aValid, double& aValue) {
        aValid = true;
        aValue = static_cast<double>(aParams.empty() ? 0 : aParams[0].size());
      },
      TExpressionDestination::edLSB);
  for (auto _ : state) benchmark::DoNotOptimize(e.Process("=round(lsb(n, Bold)*1.2)+max(\"o.sc\", 20)-3"));
}
BENCHMARK(BM_MetricFormula);

}  // namespace
