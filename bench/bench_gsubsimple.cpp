// Simple substitution subtables as the layout writer meets them: a
// ligature subtable prepared for the font and written, and a single
// substitution subtable compacted into class items.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/layout/layouttestfont.h"
#include "foundation/stream.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubsinglelookup.h"

namespace {

std::vector<std::string> GlyphNames(int aCount) {
  std::vector<std::string> names;
  for (int i = 0; i < aCount; ++i) names.push_back("g" + std::to_string(i));
  return names;
}

template <class Sub>
Sub& NewSub(vf::test::TTestFeatureSet& aFs, vf::TLookupKind aKind) {
  vf::TAbstractFeatureSetLookup* lookup = aFs.Set.AddLookup(aKind);
  return static_cast<Sub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
}

// count ligatures of three components over 2 * count glyphs, in reverse order.
void BM_LigatureWrite(benchmark::State& aState) {
  const int count = static_cast<int>(aState.range(0));
  const std::vector<std::string> names = GlyphNames(3 * count);
  vf::RegisterGSUBSimpleLookups();
  for (auto _ : aState) {
    vf::test::TTestFeatureSet fs(names);
    vf::TGlyphClassList& classes = fs.Set.fGlyphClasses;
    auto& sub = NewSub<vf::TGSUBLigatureLookupSub>(fs, vf::TLookupKind::lkLigature);
    classes.BeginFastGlyphId();
    for (int i = count - 1; i >= 0; --i) {
      vf::TGSUBSimpleItem* item = sub.AddItem();
      for (int k : {i % 100, i, (i * 7) % count}) item->fInput->Add(classes.ForceByGlyphId(k));
      item->fOutput->Add(classes.ForceByGlyphId(2 * count + i));
    }
    // Split where the subtable would outgrow 16-bit offsets, then write all.
    sub.fParent->PrepareForSave();
    sub.fParent->PrepareForFontSave();
    int64_t size = 0;
    sub.fParent->SubTables().ForEach([&](vf::TAbstractFeatureSetLookupSub& aSub) {
      vf::TMemoryStream stream;
      aSub.SaveToFontStream(stream, nullptr);
      size += stream.Size();
    });
    classes.EndFastGlyphId();
    benchmark::DoNotOptimize(size);
  }
  aState.SetItemsProcessed(aState.iterations() * count);
}

// count single items in runs of ten, compacted. The font of 3 * count
// glyphs is made and freed outside the timing: at 65k its allocations
// outweigh the rest.
void BM_SingleAutoClass(benchmark::State& aState) {
  const int count = static_cast<int>(aState.range(0));
  const std::vector<std::string> names = GlyphNames(3 * count);
  vf::RegisterGSUBSimpleLookups();
  for (auto _ : aState) {
    aState.PauseTiming();
    auto owned = std::make_unique<vf::test::TTestFeatureSet>(names);
    vf::test::TTestFeatureSet& fs = *owned;
    aState.ResumeTiming();
    vf::TGlyphClassList& classes = fs.Set.fGlyphClasses;
    auto& sub = NewSub<vf::TGSUBSingleLookupSub>(fs, vf::TLookupKind::lkSingleSubstitution);
    classes.BeginFastGlyphId();
    for (int i = 0; i < count; ++i) {
      vf::TGSUBSimpleItem* item = sub.AddItem();
      item->fInput->Add(classes.ForceByGlyphId(i));
      item->fOutput->Add(classes.ForceByGlyphId(count + i + i / 10));
    }
    classes.EndFastGlyphId();
    sub.AutoClass();
    benchmark::DoNotOptimize(sub.GetItemCount());
    aState.PauseTiming();
    owned.reset();
    aState.ResumeTiming();
  }
  aState.SetItemsProcessed(aState.iterations() * count);
}

BENCHMARK(BM_LigatureWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleAutoClass)->Arg(1000)->Arg(10000)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace
