// The automatic feature builder on real fonts: each generator on Noto Sans
// and Linux Libertine (their own layout kept, as the designer's working copy
// has it; the builder made anew for every run, so each figure includes
// reading the glyph names once), and the anchor-based positioning on Noto
// Sans CJK member 0 (65,535 glyphs) and Noto Sans with the peak memory it
// adds (VmHWM after minus VmRSS before, the high-water mark reset first).
// No peer builds these features from glyph names, so there is none here.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "featurecode/opentypefeaturebuilder.h"
#include "font/fontcontainer.h"
#include "fontdata/opentypetags.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"
#include "support/unicodedata.h"

namespace {

// Bytes in use through operator new, and the most since the last reset.
std::atomic<int64_t> gInUse{0}, gPeak{0};

}  // namespace

void* operator new(size_t aSize) {
  void* p = std::malloc(aSize ? aSize : 1);
  if (!p) throw std::bad_alloc();
  const int64_t now = gInUse += static_cast<int64_t>(malloc_usable_size(p));
  for (int64_t peak = gPeak.load(); now > peak && !gPeak.compare_exchange_weak(peak, now);) {
  }
  return p;
}
void operator delete(void* aPointer) noexcept {
  if (!aPointer) return;
  gInUse -= static_cast<int64_t>(malloc_usable_size(aPointer));
  std::free(aPointer);
}
void operator delete(void* aPointer, size_t) noexcept { operator delete(aPointer); }

namespace {

using namespace vf;

struct TBenchFont {
  const char* Name;
  const char* Path;
  int Member;
};

const TBenchFont kFonts[] = {{"NotoSans", "truetype/noto/NotoSans-Regular.ttf", 0},
                             {"Libertine", "opentype/linux-libertine/LinLibertine_R.otf", 0},
                             {"NotoSansCJK", "opentype/noto/NotoSansCJK-Regular.ttc", 0}};

// Reference data once, fonts once each; the fonts live to the process's
// end (their destruction at exit would race the model's worker threads).
TFontContainer* BenchFont(int aIndex) {
  static auto* fonts = new std::map<int, std::unique_ptr<TFontContainer>>;
  static const bool loaded = [] {
    test::LoadUnicodeScriptData();
    test::LoadGlyphNameLists(UnicodeScripts());
    return true;
  }();
  (void)loaded;
  std::unique_ptr<TFontContainer>& font = (*fonts)[aIndex];
  if (!font) {
    const std::string path = test::SystemFont(kFonts[aIndex].Path);
    if (path.empty()) return nullptr;
    font = std::make_unique<TFontContainer>();
    TOpenTypeImporter importer(*font);
    importer.FixGlyphNames = TFixGlyphNames::fgnNever;
    importer.ImportFromFile(path, kFonts[aIndex].Member);
  }
  return font.get();
}

using TGenerator = std::function<void(TOpenTypeFeatureBuilder&)>;

const std::pair<const char*, TGenerator> kGenerators[] = {
    {"Create", [](TOpenTypeFeatureBuilder&) {}},
    {"LoclCustom", [](TOpenTypeFeatureBuilder& b) { b.AddLoclCustom(); }},
    {"LoclCommon", [](TOpenTypeFeatureBuilder& b) { b.AddLoclCommon(); }},
    {"Liga", [](TOpenTypeFeatureBuilder& b) { b.AddLigaturesLiga(true); }},
    {"HistAndHlig",
     [](TOpenTypeFeatureBuilder& b) {
       b.AddHist(true);
       b.AddLigaturesHlig(true);
     }},
    {"Dlig", [](TOpenTypeFeatureBuilder& b) { b.AddLigaturesDlig(); }},
    {"AnchorBased", [](TOpenTypeFeatureBuilder& b) { b.AddAnchorBased(); }},
    {"Fractions", [](TOpenTypeFeatureBuilder& b) { b.AddFractions(true); }},
    {"AltFractions", [](TOpenTypeFeatureBuilder& b) { b.AddAltFractions(); }},
    {"Ornaments", [](TOpenTypeFeatureBuilder& b) { b.AddOrnaments(); }},
    {"CapitalSpacing", [](TOpenTypeFeatureBuilder& b) { b.AddCapitalSpacing(0, 0.05); }},
    {"SmallCapitals",
     [](TOpenTypeFeatureBuilder& b) {
       b.AddCapitals(OTTag("c2sc"));
       b.AddCapitals(OTTag("smcp"));
     }},
    {"StylisticSets", [](TOpenTypeFeatureBuilder& b) { b.AddStylisticSets(); }},
    {"Salt", [](TOpenTypeFeatureBuilder& b) { b.AddSalt(); }},
    {"CharacterVariants", [](TOpenTypeFeatureBuilder& b) { b.AddCharacterVariants(); }},
    {"Ordinals", [](TOpenTypeFeatureBuilder& b) { b.AddOrdinals(true); }},
    {"Swash", [](TOpenTypeFeatureBuilder& b) { b.AddSwash(); }},
    {"Sinf", [](TOpenTypeFeatureBuilder& b) { b.AddGenericSubst(OTTag("sinf")); }},
    {"Case", [](TOpenTypeFeatureBuilder& b) { b.AddGenericSubst(OTTag("case")); }},
    {"Cursive", [](TOpenTypeFeatureBuilder& b) { b.AddCursivePositioning(); }},
    {"PositionalForms",
     [](TOpenTypeFeatureBuilder& b) {
       for (const char* tag : {"init", "medi", "fina", "isol"}) b.AddIMF(OTTag(tag));
     }},
    {"Aalt", [](TOpenTypeFeatureBuilder& b) { b.AddAalt(); }},
};

void BM_Generator(benchmark::State& aState) {
  TFontContainer* font = BenchFont(static_cast<int>(aState.range(0)));
  if (!font) {
    aState.SkipWithError("font not installed");
    return;
  }
  const TGenerator& generator = kGenerators[aState.range(1)].second;
  for (auto _ : aState) {
    TOpenTypeFeatureBuilder builder(*font);
    generator(builder);
  }
  aState.counters["lookups"] = font->GetFeatureSet().fLookups.Count();
  aState.SetLabel(std::string(kFonts[aState.range(0)].Name) + "/" + kGenerators[aState.range(1)].first);
}
BENCHMARK(BM_Generator)
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, std::size(kGenerators) - 1, 1)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_AnchorBased(benchmark::State& aState) {
  TFontContainer* font = BenchFont(static_cast<int>(aState.range(0)));
  if (!font) {
    aState.SkipWithError("font not installed");
    return;
  }
  int64_t peak = 0;
  for (auto _ : aState) {
    const int64_t before = gInUse.load();
    gPeak = before;
    {
      TOpenTypeFeatureBuilder builder(*font);
      builder.AddAnchorBased();
    }
    peak = std::max(peak, gPeak.load() - before);
  }
  aState.counters["glyphs"] = font->Count();
  aState.counters["lookups"] = font->GetFeatureSet().fLookups.Count();
  aState.counters["peak_MB"] = static_cast<double>(peak) / (1024 * 1024);
  aState.SetLabel(kFonts[aState.range(0)].Name);
}
BENCHMARK(BM_AnchorBased)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
