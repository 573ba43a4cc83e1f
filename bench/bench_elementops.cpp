// Element list operations on a glyph of many contours (the 200-contour shade
// glyph U+1FB90 of Noto Sans Symbols 2): the direction, crossing, duplicate
// and redundant-point checks, and uniting all its paths through the layer.
// And the instance path of an interpolated overview: every glyph of a page
// asked for its layer at a location between two masters, with the glyph's
// interpolator cached (a stand-in that copies the default master's outline,
// and the glyph layer interpolator itself).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "../tests/outline/testlayers.h"
#include "../tests/variation/interpolatorspace.h"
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

// A page of an overview at a location between the masters: every glyph asked
// for its layer instance there, with the glyph's interpolator already made.
void AskPageForInstances(benchmark::State& state, const std::vector<vf::TGlyphLayers*>& aPage) {
  vf::TLayerInterpolated middle(vf::TVarTuple{0.5});
  int64_t points = 0;
  for (auto _ : state) {
    for (vf::TGlyphLayers* layers : aPage) {
      std::unique_ptr<vf::TLayerInstance> instance = layers->InstanceNeededEx(&middle);
      points += instance->Layer().Outline().NumberOfPoints();
    }
  }
  benchmark::DoNotOptimize(points);
  state.counters["glyphs"] = double(aPage.size());
  state.counters["instances/s"] = benchmark::Counter(double(aPage.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

// The glyph's outline in the default master's layer and, scaled by aBoldScale
// horizontally, in the bold master's.
void FillMasters(vf::TGlyphLayers& aLayers, vf::TFontMaster* aDefault, vf::TFontMaster* aBold,
                 const vf::bench::Glyph& aOutline, double aBoldScale) {
  vf::TOutlineElements& e = aLayers.AddMaster(aDefault).Outline().Elements();
  for (const auto& c : aOutline) e.AddPath(vf::TBezierCurve::bcQuadraticTTF)->Contour().Assign(*c);
  vf::TOutlineElements& bold = aLayers.AddMaster(aBold).Outline().Elements();
  bold.Assign(e);
  bold.TransMatrix(vf::TCM{aBoldScale, 0, 0, 0, 1, 0, 0, 0, 1});
}

std::vector<vf::bench::Glyph> PageOutlines(benchmark::State& state) {
  const std::string path = vf::bench::OutlineFile(int(state.range(0)), "points");
  if (path.empty()) state.SkipWithError("the outlines could not be read");
  return path.empty() ? std::vector<vf::bench::Glyph>{} : vf::bench::ReadPoints(path);
}

// With a stand-in interpolator that copies the default master's outline.
void InterpolatedOverviewInstances(benchmark::State& state) {
  const std::vector<vf::bench::Glyph> glyphs = PageOutlines(state);
  if (glyphs.empty()) return;
  vf::test::TLayerFont font;
  vf::TFontMaster& bold = font.fDesign.AddBold();
  std::vector<vf::TGlyphLayers*> page;
  for (const auto& outline : glyphs) {
    vf::test::TLayerTestGlyph* g = font.Add("g" + std::to_string(page.size()));
    FillMasters(g->fLayers, font.fDesign.DefaultMaster(), &bold, outline, 1);
    page.push_back(&g->fLayers);
  }
  AskPageForInstances(state, page);
}
BENCHMARK(InterpolatedOverviewInstances)->Arg(200)->Unit(benchmark::kMillisecond);

// With the glyph layer interpolator, the bold master 20% wider.
void InterpolatedOverviewInstancesRealInterpolator(benchmark::State& state) {
  const std::vector<vf::bench::Glyph> glyphs = PageOutlines(state);
  if (glyphs.empty()) return;
  vf::test::TInterpolationSpace space;
  space.AddAxis("wght", 100, 400, 900);
  vf::TFontMaster* def = &space.fMasters.AddDefault();
  vf::TFontMaster* bold = &space.fMasters.AddMaster(vf::TVarTuple{1.0});
  std::vector<std::unique_ptr<vf::test::TInterpolationGlyph>> owned;
  std::vector<vf::TGlyphLayers*> page;
  for (const auto& outline : glyphs) {
    owned.push_back(std::make_unique<vf::test::TInterpolationGlyph>(space));
    FillMasters(owned.back()->fLayers, def, bold, outline, 1.2);
    if (!owned.back()->fLayers.GetInterpolator()) return state.SkipWithError("no interpolator");
    page.push_back(&owned.back()->fLayers);
  }
  AskPageForInstances(state, page);
  state.counters["interpolators"] = space.fInterpolatorsMade;
}
BENCHMARK(InterpolatedOverviewInstancesRealInterpolator)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
