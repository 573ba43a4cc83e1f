// Class kerning as the kerning editor and the font writer meet it: 500 first
// classes by 500 second classes of two glyphs each, every pair kerned. Built
// into a pair subtable, prepared and written (split into subtables that fit
// 16-bit offsets), and applied to a run of text; HarfBuzz shapes the same
// run with the written subtables in the same run of the benchmarks.
#include <benchmark/benchmark.h>
#include <harfbuzz/hb.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/layout/gposvaluefont.h"
#include "fontdata/streamprimitives.h"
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
constexpr int cRunLength = 200;

int RunGlyph(int aIndex) {
  const int cls = (aIndex * 37) % cClasses;
  return ((aIndex % 2) * cClasses + cls) * cGlyphsPerClass + aIndex % cGlyphsPerClass;
}

void BM_PairClassKerningApply(benchmark::State& aState) {
  const std::vector<std::string> names = GlyphNames();
  vf::test::TGPOSTestFeatureSet fs(names, 1);
  vf::TAbstractFeatureSetLookup* lookup = Build(fs, 1).fParent;
  int kerned = 0;
  for (auto _ : aState) {
    vf::TScriptSegment segment;
    for (int i = 0; i < cRunLength; ++i) segment.Add(nullptr, fs.Font.Glyph(RunGlyph(i)));
    lookup->ApplyToRunFull(segment, 0);
    kerned = 0;
    for (int i = 0; i < cRunLength; ++i) kerned += segment.Items(i)->fXAdvance != 0;
  }
  aState.counters["kerned"] = kerned;
  aState.SetItemsProcessed(aState.iterations() * cRunLength);
}

// The GPOS table of one kerning lookup whose subtables are reached through
// extension subtables, as their sizes need 32-bit offsets.
std::vector<uint8_t> GPOSTable(const std::vector<std::vector<uint8_t>>& aSubtables) {
  vf::TMemoryStream s;
  const auto word = [&](int aValue) { vf::WriteBigEndianWord(s, static_cast<uint16_t>(aValue)); };
  const auto tag = [&](const char* aTag) { s.WriteBuffer(aTag, 4); };
  // Header; the script list at 10, the feature list at 30, the lookup list at 44.
  for (int v : {1, 0, 10, 30, 44}) word(v);
  word(1), tag("DFLT"), word(8);            // script list: one script at 8
  word(4), word(0);                         // script: the default language system at 4
  word(0), word(0xFFFF), word(1), word(0);  // language system: feature 0
  word(1), tag("kern"), word(8);            // feature list: one feature at 8
  word(0), word(1), word(0);                // feature: lookup 0
  word(1), word(4);                         // lookup list: one lookup at 4
  const int count = static_cast<int>(aSubtables.size());
  word(9), word(0), word(count);  // lookup of extension subtables
  for (int i = 0; i < count; ++i) word(6 + 2 * count + 8 * i);
  uint32_t offset = 8 * static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    word(1), word(2), vf::WriteBigEndianCardinal(s, offset - 8 * static_cast<uint32_t>(i));
    offset += static_cast<uint32_t>(aSubtables[static_cast<size_t>(i)].size());
  }
  for (const std::vector<uint8_t>& sub : aSubtables) s.WriteBuffer(sub.data(), sub.size());
  return s.Bytes();
}

// Code points from U+4E00 name the glyphs of their offset; every advance is 500.
constexpr hb_codepoint_t cFirstCodePoint = 0x4E00;

hb_bool_t NominalGlyph(hb_font_t*, void*, hb_codepoint_t aUnicode, hb_codepoint_t* aGlyph, void*) {
  if (aUnicode < cFirstCodePoint || aUnicode >= cFirstCodePoint + 2 * cClasses * cGlyphsPerClass) return false;
  *aGlyph = aUnicode - cFirstCodePoint;
  return true;
}

hb_position_t Advance(hb_font_t*, void*, hb_codepoint_t, void*) { return 500; }

// The same run shaped by HarfBuzz with the subtables the writer made.
void BM_PairClassKerningApplyHarfBuzz(benchmark::State& aState) {
  const std::vector<std::string> names = GlyphNames();
  vf::test::TGPOSTestFeatureSet fs(names, 1);
  vf::TAbstractFeatureSetLookup* lookup = Build(fs, 1).fParent;
  lookup->PrepareForFontSave();
  lookup->PrepareForSave();
  std::vector<std::vector<uint8_t>> subtables;
  lookup->SubTables().ForEach([&](vf::TAbstractFeatureSetLookupSub& aSub) {
    vf::TMemoryStream stream;
    aSub.SaveToFontStream(stream, nullptr);
    subtables.push_back(stream.Bytes());
  });
  const std::vector<uint8_t> gpos = GPOSTable(subtables);
  vf::TMemoryStream maxp;
  vf::WriteBigEndianCardinal(maxp, 0x00005000);
  vf::WriteBigEndianWord(maxp, static_cast<uint16_t>(names.size()));
  const std::vector<uint8_t> maxpBytes = maxp.Bytes();

  hb_face_t* face = hb_face_builder_create();
  for (const auto& [t, bytes] : {std::pair{HB_TAG('G', 'P', 'O', 'S'), &gpos}, std::pair{HB_TAG('m', 'a', 'x', 'p'), &maxpBytes}}) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_builder_add_table(face, t, blob);
    hb_blob_destroy(blob);
  }
  hb_font_t* font = hb_font_create(face);
  hb_font_funcs_t* funcs = hb_font_funcs_create();
  hb_font_funcs_set_nominal_glyph_func(funcs, NominalGlyph, nullptr, nullptr);
  hb_font_funcs_set_glyph_h_advance_func(funcs, Advance, nullptr, nullptr);
  hb_font_set_funcs(font, funcs, nullptr, nullptr);
  std::vector<uint32_t> text;
  for (int i = 0; i < cRunLength; ++i) text.push_back(cFirstCodePoint + static_cast<uint32_t>(RunGlyph(i)));
  hb_buffer_t* buffer = hb_buffer_create();
  int kerned = 0;
  for (auto _ : aState) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, text.data(), cRunLength, 0, cRunLength);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    kerned = 0;
    for (unsigned i = 0; i < count; ++i) kerned += positions[i].x_advance != 500;
  }
  aState.counters["kerned"] = kerned;
  aState.SetItemsProcessed(aState.iterations() * cRunLength);
  hb_buffer_destroy(buffer);
  hb_font_funcs_destroy(funcs);
  hb_font_destroy(font);
  hb_face_destroy(face);
}

}  // namespace

BENCHMARK(BM_PairClassKerningBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairClassKerningWrite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairClassKerningApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairClassKerningApplyHarfBuzz)->Unit(benchmark::kMillisecond);
