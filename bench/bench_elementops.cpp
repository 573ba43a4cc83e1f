// Element list operations on a glyph of many contours (the 200-contour shade
// glyph U+1FB90 of Noto Sans Symbols 2): the direction, crossing, duplicate
// and redundant-point checks, and uniting all its paths through the layer.
// And the instance path of an interpolated overview: every glyph of a page
// asked for its layer at a location between two masters, with the glyph's
// interpolator cached (a stand-in that copies the default master's outline).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "../tests/outline/testlayers.h"
#include "geometryoutlines.h"
#include "outline/layerselection.h"

namespace {

constexpr const char* kManyContoursFont = "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf";

// The font's glyph with the most contours, as a default master layer.
struct TLargestGlyph {
  vf::test::TLayerFont font;
  vf::test::TLayerTestGlyph* glyph = font.Add("largest");
  int points = 0;
  bool Load(benchmark::State& state) {
    const std::string path = vf::bench::OutlineFile(1000000, "allpoints", kManyContoursFont);
    if (path.empty()) return state.SkipWithError("the outlines could not be read"), false;
    const std::vector<vf::bench::Glyph> glyphs = vf::bench::ReadPoints(path);
    const auto largest = std::max_element(glyphs.begin(), glyphs.end(),
                                          [](const auto& a, const auto& b) { return a.size() < b.size(); });
    if (largest == glyphs.end()) return state.SkipWithError("no glyphs"), false;
    vf::TOutlineElements& e = glyph->fLayers.AddMaster(font.fDesign.DefaultMaster()).Outline().Elements();
    for (const auto& c : *largest) {
      e.AddPath(vf::TBezierCurve::bcQuadraticTTF)->Contour().Assign(*c);
      points += c->Count();
    }
    state.counters["contours"] = double(e.Count());
    state.counters["points"] = points;
    return true;
  }
  vf::TGlyphLayerMaster& Layer() { return glyph->fLayers[0]; }
  vf::TOutlineElements& Elements() { return Layer().Outline().Elements(); }
};

void ContourDirectionCheck(benchmark::State& state) {
  TLargestGlyph g;
  if (!g.Load(state)) return;
  for (auto _ : state) {
    vf::TElementSelection wrong, overlapping;
    benchmark::DoNotOptimize(g.Elements().CheckContourDirection(wrong, &overlapping));
  }
}
BENCHMARK(ContourDirectionCheck)->Unit(benchmark::kMillisecond);

void IntersectingElementsCheck(benchmark::State& state) {
  TLargestGlyph g;
  if (!g.Load(state)) return;
  for (auto _ : state) {
    vf::TElementSelection elements, components;
    vf::TCoordinateList points;
    benchmark::DoNotOptimize(g.Elements().CheckIntersectingElements(elements, components, &points, nullptr));
  }
}
BENCHMARK(IntersectingElementsCheck)->Unit(benchmark::kMillisecond);

void DuplicateAndRedundantPointChecks(benchmark::State& state) {
  TLargestGlyph g;
  if (!g.Load(state)) return;
  for (auto _ : state) {
    vf::TElementSelection duplicates;
    vf::TPointSelection redundant, suspicious;
    benchmark::DoNotOptimize(g.Elements().CheckDuplicateContours(duplicates));
    benchmark::DoNotOptimize(g.Elements().CheckRedundantPoints(&redundant, &suspicious, false, false, 1, 1));
  }
}
BENCHMARK(DuplicateAndRedundantPointChecks)->Unit(benchmark::kMillisecond);

void UnionOfAllPaths(benchmark::State& state) {
  TLargestGlyph g;
  if (!g.Load(state)) return;
  vf::TMemoryStream saved;
  g.Layer().Outline().PreciseSaveToStreamEx(saved);
  int32_t result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    saved.SetPosition(0);
    g.Layer().Outline().PreciseLoadFromStreamEx(saved, 20);
    vf::TElementSelection all;
    for (int32_t i = 0; i < g.Elements().Count(); ++i) all.AddSelection(i);
    state.ResumeTiming();
    std::string message;
    if (!g.Layer().ContoursOperation(all, vf::TMSIOperation::opUnion, 3000 * uint64_t(all.Count()) + 10000, &message))
      return state.SkipWithError(message.c_str());
    result = g.Elements().Count();
  }
  state.counters["result contours"] = result;
}
BENCHMARK(UnionOfAllPaths)->Unit(benchmark::kMillisecond);

// A page of an overview at a location between the masters.
void InterpolatedOverviewInstances(benchmark::State& state) {
  const std::string path = vf::bench::OutlineFile(int(state.range(0)), "points");
  if (path.empty()) return state.SkipWithError("the outlines could not be read");
  const std::vector<vf::bench::Glyph> glyphs = vf::bench::ReadPoints(path);
  vf::test::TLayerFont font;
  vf::TFontMaster& bold = font.fDesign.AddBold();
  std::vector<vf::test::TLayerTestGlyph*> page;
  for (const auto& outline : glyphs) {
    vf::test::TLayerTestGlyph* g = font.Add("g" + std::to_string(page.size()));
    vf::TOutlineElements& e = g->fLayers.AddMaster(font.fDesign.DefaultMaster()).Outline().Elements();
    for (const auto& c : outline) e.AddPath(vf::TBezierCurve::bcQuadraticTTF)->Contour().Assign(*c);
    g->fLayers.AddMaster(&bold).Outline().Elements().Assign(e);
    page.push_back(g);
  }
  vf::TLayerInterpolated middle(vf::TVarTuple{0.5});
  int64_t points = 0;
  for (auto _ : state) {
    for (vf::test::TLayerTestGlyph* g : page) {
      std::unique_ptr<vf::TLayerInstance> instance = g->fLayers.InstanceNeededEx(&middle);
      points += instance->Layer().Outline().NumberOfPoints();
    }
  }
  benchmark::DoNotOptimize(points);
  state.counters["glyphs"] = double(page.size());
  state.counters["instances/s"] = benchmark::Counter(double(page.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(InterpolatedOverviewInstances)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
