// The font container at the size of the largest fonts, 65,535 glyphs: the
// character map filled in shuffled order and sorted once by the first
// lookup, 65,000 glyph-name lookups inside the fast name-search bracket, and
// the end of an editing bracket (usage flags, layout types, automatic
// attachment and linked metrics over every glyph) after one glyph changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"

namespace {

using namespace vf;

constexpr int kGlyphs = 65535;
constexpr int kLookups = 65000;

std::string NameOf(int aIndex) { return "uni" + std::to_string(0x10000 + aIndex); }

// Glyph i is named after i and mapped from a code point of its own.
TFontContainer& LargeFont() {
  static std::unique_ptr<TFontContainer> font = [] {
    auto f = std::make_unique<TFontContainer>();
    f->Init(false, 8);
    f->BeginUpdate();
    while (f->Count() < kGlyphs) f->AddGlyph();
    for (int i = 2; i < kGlyphs; ++i) f->Items(i)->SetName(NameOf(i));
    f->EndUpdate(false);
    return f;
  }();
  return *font;
}

std::vector<int32_t> ShuffledCodePoints() {
  std::vector<int32_t> cps;
  for (int i = 2; i < kGlyphs; ++i) cps.push_back(0x4E00 + i);
  std::shuffle(cps.begin(), cps.end(), std::mt19937(123));
  return cps;
}

void BM_CharacterMapSortedOnce(benchmark::State& state) {
  TFontContainer& font = LargeFont();
  const std::vector<int32_t> cps = ShuffledCodePoints();
  for (auto _ : state) {
    TCharacterList map(&font);
    for (int32_t cp : cps) map.Add(cp, cp - 0x4E00);
    int index = 0;
    benchmark::DoNotOptimize(map.Find(0x4E00 + 1000, index));
    for (int32_t cp : cps) benchmark::DoNotOptimize(map.Find(cp, index));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cps.size()));
}
BENCHMARK(BM_CharacterMapSortedOnce)->Unit(benchmark::kMillisecond);

void BM_NameLookupsInFastBracket(benchmark::State& state) {
  TFontContainer& font = LargeFont();
  std::vector<std::string> names;
  for (int i = 0; i < kLookups; ++i) names.push_back(NameOf(2 + (i * 7919) % (kGlyphs - 2)));
  for (auto _ : state) {
    font.BeginFastGlyphNameSearch();
    TGlyphContainer* glyph = nullptr;
    for (const std::string& n : names) benchmark::DoNotOptimize(font.GlyphByName(n, glyph));
    font.EndFastGlyphNameSearch();
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_NameLookupsInFastBracket)->Unit(benchmark::kMillisecond);

// Half the glyphs mapped, the others unmapped (their layout type comes from
// their names); one outline and one name change per bracket.
void BM_EditBracketEnd(benchmark::State& state) {
  static std::unique_ptr<TFontContainer> font = [] {
    auto f = std::make_unique<TFontContainer>();
    f->Init(false, 8);
    f->BeginUpdate();
    while (f->Count() < kGlyphs) f->AddGlyph();
    for (int i = 2; i < kGlyphs; ++i) {
      f->Items(i)->SetName(NameOf(i));
      if (i % 2) f->AddCharacter(0x4E00 + i, i);
    }
    f->EndUpdate();
    return f;
  }();
  int k = 0;
  for (auto _ : state) {
    font->BeginUpdate();
    font->Items(100 + k % 1000)->Layers().DefaultMaster()->Outline().Changed();
    font->Items(2000 + k % 1000)->SetName("edited" + std::to_string(k));
    font->EndUpdate();
    ++k;
  }
}
BENCHMARK(BM_EditBracketEnd)->Unit(benchmark::kMillisecond);

}  // namespace
