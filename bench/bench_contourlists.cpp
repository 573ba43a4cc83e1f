// Validation and containment pairing of every glyph of a font of 65,000
// glyphs: the 37,877 outlined glyphs of the largest Debian font, read with
// fontTools, then repeated with small offsets until there are 65,000. Per
// glyph: each contour's self-crossings and repeated places, then every
// contour pair classified (contains, crosses), and the containers-first
// order.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/outlinecontours.h"
#include "geometryoutlines.h"

namespace {

using namespace vf;

// Reads outlines from a text file into a list of glyphs kept for the whole process, then times two
// passes over it. The list is built on first use, outside the timed loops, and both benchmarks
// work on the same glyph objects. If the outlines cannot be had, the list stays empty and the
// benchmarks report an error instead of a time.
constexpr int kGlyphs = 65000;
constexpr const char* kLargestFont = "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf";

// Only a filled list counts as cached: after a failure the next call tries the file again.
const std::vector<std::unique_ptr<TOutlineContours>>& Glyphs() {
  static std::vector<std::unique_ptr<TOutlineContours>> glyphs;
  if (!glyphs.empty()) return glyphs;
  const std::string path = bench::OutlineFile(100000, "points", kLargestFont);
  if (path.empty()) return glyphs;
  std::vector<std::unique_ptr<TOutlineContours>> source;
  std::ifstream f(path);
  std::string line, x, y;
  while (std::getline(f, line)) {
    // A line starting with "G " opens a new glyph; each other line is one contour of the glyph
    // opened last. Lines before the first glyph are dropped.
    if (line.rfind("G ", 0) == 0) {
      source.push_back(std::make_unique<TOutlineContours>());
      continue;
    }
    if (source.empty()) continue;
    auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    // The words are pairs of x and y, and a trailing o on y marks an off-curve point. "10 20o"
    // gives (10, 20) off the curve, as stod stops reading at the letter.
    std::istringstream words(line);
    while (words >> x >> y) c->AddNewPointDouble(std::stod(x), std::stod(y), y.back() != 'o');
    source.back()->Add(std::move(c));
  }
  for (int g = 0; g < kGlyphs && !source.empty(); ++g) {
    // Whole-number division gives the round of repetition. With 37,877 source glyphs, number
    // 40,000 is in round 1: a copy of source glyph 2,123 moved 3 right and 3 down. Round 0 is not
    // moved.
    const double shift = 3.0 * (g / source.size());
    auto glyph = std::make_unique<TOutlineContours>();
    glyph->Assign(*source[g % source.size()]);
    glyph->TransMatrix({1, 0, shift, 0, 1, -shift, 0, 0, 1});
    glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

class TCountingContourSelection : public IContourSelection {
public:
  // Counts calls, not distinct contours: an index reported twice adds two.
  void AddSelection(int32_t) override { ++Count; }
  int64_t Count = 0;
};

void BM_ValidateAndPairContours(benchmark::State& state) {
  const auto& glyphs = Glyphs();
  if (glyphs.empty()) {
    state.SkipWithError("outlines could not be read with fontTools");
    return;
  }
  int64_t contours = 0, selfCrossing = 0, repeated = 0, pairs = 0, inside = 0, crossingSelected = 0;
  for (auto _ : state) {
    // Reset in every iteration so that the counters describe one pass and not the sum of all.
    contours = selfCrossing = repeated = pairs = inside = 0;
    TCountingContourSelection selection;
    for (const auto& g : glyphs) {
      for (int32_t i = 0; i < g->Count(); ++i) {
        ++contours;
        selfCrossing += (*g)[i]->SelfIntersecting(nullptr);
        repeated += (*g)[i]->EqualCoordinates(nullptr);
      }
      TContourPairs found;
      g->ClassifyContourPairs(found, &selection);
      pairs += found.Count();
      for (int32_t p = 0; p < found.Count(); ++p) inside += found[p].fContourMatch == TContourMatch::cmInside;
    }
    crossingSelected = selection.Count;
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
  state.counters["contours"] = static_cast<double>(contours);
  state.counters["self_crossing"] = static_cast<double>(selfCrossing);
  state.counters["repeated_places"] = static_cast<double>(repeated);
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["inside_pairs"] = static_cast<double>(inside);
  state.counters["crossing_selected"] = static_cast<double>(crossingSelected);
}

// The vector is const but the glyphs it points to are not, so the ordering is called on the shared
// objects themselves and not on copies.
void BM_OrderBySVG(benchmark::State& state) {
  const auto& glyphs = Glyphs();
  if (glyphs.empty()) {
    state.SkipWithError("outlines could not be read with fontTools");
    return;
  }
  for (auto _ : state)
    for (const auto& g : glyphs) g->OrderBySVG();
  state.counters["glyphs"] = static_cast<double>(glyphs.size());
}

BENCHMARK(BM_ValidateAndPairContours)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_OrderBySVG)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
