// Class kerning as the kerning editor and the font writer meet it: 500 first
// classes by 500 second classes of two glyphs each, every pair kerned. Built
// into a pair subtable, prepared and written (split into subtables that fit
// 16-bit offsets), and applied to a run of text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/layout/gposvaluefont.h"
#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gpospairlookup.h"

namespace {

constexpr int cClasses = 500;
constexpr int cGlyphsPerClass = 2;

std::vector<std::string> GlyphNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 2 * cClasses * cGlyphsPerClass; ++i) names.push_back("g" + std::to_string(i));
  return names;
}

// First classes take glyphs 0 .. 999, second classes 1000 .. 1999; with
// aMasters 2 every kerning value varies between the two masters.
vf::TGPOSPairLookupSub& Build(vf::test::TGPOSTestFeatureSet& aFs, int aMasters) {
  vf::RegisterGPOSLookups();
  if (aMasters > 1) aFs.Font.AddMaster({1.0});
  vf::TGlyphClassList& classes = aFs.Set.fGlyphClasses;
  const auto makeClass = [&](int aFirstGlyph) {
    vf::TGlyphIdList ids;
    for (int k = 0; k < cGlyphsPerClass; ++k) ids.Add(static_cast<vf::GlyphID>(aFirstGlyph + k));
    vf::TGlyphClass* cls = nullptr;
    classes.ForceByGlyphIds(ids, cls);
    return cls;
  };
  std::vector<vf::TGlyphClass*> firsts, seconds;
  for (int c = 0; c < cClasses; ++c) {
    firsts.push_back(makeClass(c * cGlyphsPerClass));
    seconds.push_back(makeClass((cClasses + c) * cGlyphsPerClass));
  }
  vf::TAbstractFeatureSetLookup* lookup = aFs.Set.AddLookup(vf::TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<vf::TGPOSPairLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  for (int a = 0; a < cClasses; ++a)
    for (int b = 0; b < cClasses; ++b) {
      vf::TGPOSPair* p = sub.AddPair(firsts[static_cast<size_t>(a)], seconds[static_cast<size_t>(b)]);
      const int value = -((a * 31 + b * 17) % 120);
      for (int m = 0; m < aMasters; ++m)
        p->fLayersFirst->AddMaster(aFs.Font.M(m)).fValue.fXAdvance = static_cast<int16_t>(value - 10 * m);
      p->fLayersSecond->AddMaster(aFs.Font.M(0));
    }
  return sub;
}

void BM_PairClassKerningBuild(benchmark::State& aState) {
  const std::vector<std::string> names = GlyphNames();
  for (auto _ : aState) {
    vf::test::TGPOSTestFeatureSet fs(names, 1);
    benchmark::DoNotOptimize(Build(fs, 1).GetItemCount());
  }
  aState.SetItemsProcessed(aState.iterations() * cClasses * cClasses);
}

// Prepare for the font (format choice, sort), split, write every subtable.
void BM_PairClassKerningWrite(benchmark::State& aState) {
  const int masters = static_cast<int>(aState.range(0));
  const std::vector<std::string> names = GlyphNames();
  int64_t bytes = 0, subtables = 0;
  for (auto _ : aState) {
    aState.PauseTiming();
    auto fs = std::make_unique<vf::test::TGPOSTestFeatureSet>(names, 1);
    vf::TAbstractFeatureSetLookup* lookup = Build(*fs, masters).fParent;
    aState.ResumeTiming();
    lookup->PrepareForFontSave();
    lookup->PrepareForSave();
    bytes = 0;
    lookup->SubTables().ForEach([&](vf::TAbstractFeatureSetLookupSub& aSub) {
      vf::TMemoryStream stream;
      aSub.SaveToFontStream(stream, nullptr);
      bytes += stream.Size();
    });
    subtables = lookup->SubTables().Count();
    aState.PauseTiming();
    fs.reset();
    aState.ResumeTiming();
  }
  aState.counters["bytes"] = static_cast<double>(bytes);
  aState.counters["subtables"] = static_cast<double>(subtables);
  aState.SetItemsProcessed(aState.iterations() * cClasses * cClasses);
}

// A run of 200 glyphs alternating between first and second classes.
void BM_PairClassKerningApply(benchmark::State& aState) {
  const std::vector<std::string> names = GlyphNames();
  vf::test::TGPOSTestFeatureSet fs(names, 1);
  vf::TAbstractFeatureSetLookup* lookup = Build(fs, 1).fParent;
  for (auto _ : aState) {
    vf::TScriptSegment segment;
    for (int i = 0; i < 200; ++i) {
      const int cls = (i * 37) % cClasses;
      segment.Add(nullptr, fs.Font.Glyph(((i % 2) * cClasses + cls) * cGlyphsPerClass + i % cGlyphsPerClass));
    }
    lookup->ApplyToRunFull(segment, 0);
    benchmark::DoNotOptimize(segment.Items(0)->fXAdvance);
  }
  aState.SetItemsProcessed(aState.iterations() * 200);
}

}  // namespace

BENCHMARK(BM_PairClassKerningBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairClassKerningWrite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairClassKerningApply)->Unit(benchmark::kMillisecond);
