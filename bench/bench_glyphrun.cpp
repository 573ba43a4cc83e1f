// A 10,000-character paragraph shaped through the glyph run and laid out in
// lines, beside HarfBuzz's OpenType shaper on the same text and font in the
// same run: Latin in DejaVu Sans (ligatures, kerning, marks) and Arabic in
// Noto Naskh Arabic (joining forms, mark attachment).
#include <benchmark/benchmark.h>
#include "vfpaths.h"
#include "benchharfbuzz.h"

#include <memory>
#include <string>

#include "font/fontcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/unicodereferencedata.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeatureset.h"
#include "layout/unicodescripts.h"
#include "sfnt/opentypeimporter.h"

namespace {

// Counted before encoding: the UTF-8 text is longer in bytes, since the accented and Arabic
// characters take two each.
constexpr size_t cParagraphLength = 10000;  // code points

const char* const cLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const cArabicFont = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";

// Repeats the sentence until the length is reached, cuts off the excess, which may end the text
// inside a word, and encodes the result as UTF-8. The sentence must not be empty, or the first
// loop would never end.
std::string Paragraph(const std::u32string& aSentence) {
  std::u32string text;
  while (text.size() < cParagraphLength) text += aSentence;
  text.resize(cParagraphLength);
  std::string utf8;
  for (char32_t c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry the upper five bits and then the lower six: U+0628 gives 0xC0 | 0x18 =
      // 0xD8 and 0x80 | 0x28 = 0xA8.
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes reach up to U+FFFF, so the sentences must keep to code points below U+10000.
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

const std::string& LatinText() {
  static const std::string text =
      Paragraph(U"The office staff shuffled fluffy waffles; AVATAR Tokyo, e\u0301te\u0301 na\u00efve ca\u0301fe\u0301. ");
  return text;
}

const std::string& ArabicText() {
  static const std::string text = Paragraph(
      U"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u0670\u0647\u0650 \u0645\u064f\u062d\u064e"
      U"\u0645\u0651\u064e\u062f \u0643\u062a\u0627\u0628 \u0639\u0631\u0628\u064a \u0633\u0644\u0627\u0645 ");
  return text;
}

struct TFont {
  vf::TFontContainer Font;
  explicit TFont(const char* aPath) {
    // Runs once per process, however many fonts are made, and before the first font is imported.
    // The tables filled here are shared, not part of the font.
    static const bool loaded = [] {
      const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
      vf::LoadUnicodeReferenceData(folder);
      vf::MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
      vf::MutableUnicodeOMPL().LoadFromFile(folder + "/BidiMirroring.txt");
      return true;
    }();
    (void)loaded;
    vf::TOpenTypeImporter importer(Font);
    importer.ImportFromFile(aPath);
  }
};

void ShapeAndLayOut(benchmark::State& aState, const char* aPath, const std::string& aText) {
  // The font is loaded and the features are chosen before the loop, so neither is part of the
  // measured time.
  TFont font(aPath);
  vf::TOpenTypeFeatureTagRecList tags;
  tags.AddDefaultFeatures();
  vf::TGlyphRun run(&font.Font.LayoutFont());
  size_t glyphs = 0;
  int lines = 0;
  for (auto _ : aState) {
    // One run object serves every iteration. It is emptied first so that the text is not added to
    // that of the iteration before, and the glyph and line counters describe one paragraph.
    run.ClearAndInit(false);
    run.AddString(aText, nullptr);
    run.Prepare(0);
    run.Shape(font.Font.GetFeatureSet(), tags);
    run.CalcPositions({0, 0, 1200, 100000}, {0, 0}, vf::TGlyphDrawMode::gdmMonochrome, false, true, true,
                      vf::TWritingMode::wmHorizontalTB, true, false, 0.01);
    glyphs = run.Records().size();
    lines = run.LineCount();
  }
  aState.counters["glyphs"] = static_cast<double>(glyphs);
  aState.counters["lines"] = lines;
  // Items are code points, so the reported rate is code points per second: 50 iterations count as
  // 500,000 items.
  aState.SetItemsProcessed(static_cast<int64_t>(aState.iterations() * cParagraphLength));
}

// Passes on the same paragraph and the same length in code points that ShapeAndLayOut uses, so
// both sides work on equal input.
void HarfBuzz(benchmark::State& aState, const char* aPath, const std::string& aText) {
  vf::bench::TimeHarfBuzzShaping(aState, aPath, 0, aText, cParagraphLength);
}

void BM_GlyphRunLatin(benchmark::State& aState) { ShapeAndLayOut(aState, cLatinFont, LatinText()); }
void BM_HarfBuzzLatin(benchmark::State& aState) { HarfBuzz(aState, cLatinFont, LatinText()); }
void BM_GlyphRunArabic(benchmark::State& aState) { ShapeAndLayOut(aState, cArabicFont, ArabicText()); }
void BM_HarfBuzzArabic(benchmark::State& aState) { HarfBuzz(aState, cArabicFont, ArabicText()); }

// The library runs benchmarks in the order they are registered, so the two that share a font and
// text stand next to each other in the results.
BENCHMARK(BM_GlyphRunLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphRunArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarfBuzzArabic)->Unit(benchmark::kMillisecond);

}  // namespace
