// VOLT project source through the VOLT compiler, into a small font: the
// first byte picks the VOLT options (glyphs by ID, names copied, case-
// sensitive groups) and whether missing glyphs are warnings; the rest is the
// project. Whatever the project does, the font's own feature set, glyph
// names, glyph types and anchors stay as they were: only a compiled result,
// applied, would change them.
#include <string>
#include <string_view>

#include "featurecode/voltcompiler.h"
#include "font/glyphcontainer.h"
#include "fuzzinput.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"

VF_FUZZ_TARGET(voltproject)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::TFuzzInput in(aData, aSize);
  const uint8_t steer = in.Byte();
  const std::string text(reinterpret_cast<const char*>(aData) + (aSize ? 1 : 0), aSize ? aSize - 1 : 0);
  static TFontContainer* font = [] {
    auto* f = new TFontContainer();
    f->FontMasters().AddDefault();
    f->BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "f", "i", "fi", "acute", "grave"}) f->AddGlyph()->SetName(name);
    f->EndUpdate(false);
    return f;
  }();
  return fuzz::Read([&] {
    TVOLTCompiler compiler(&font->GetFeatureSet());
    if (steer & 1) compiler.fVOLTOptions.Include(TVOLTParseOption::vpoUseGlyphIds);
    if (steer & 2) compiler.fVOLTOptions.Include(TVOLTParseOption::vpoCopyGlyphNames);
    if (steer & 4) compiler.fVOLTOptions.Include(TVOLTParseOption::vpoCaseSensitive);
    if (steer & 8)
      compiler.SetOptions(kDefaultOTLFCompilerOptions |
                          TOTLFCompilerOptions{TOTLFCompilerOption::loMissingGlyphIsWarning});
    size_t messages = 0;
    compiler.Output().SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t, int32_t) {
      messages += FormatCompilerMessage(aLevel, aMessage, 1, 1).size();
    });
    std::unique_ptr<TOpenTypeFeatureSet> compiled;
    compiler.CompileFeatureSet(text, compiled);
    if (font->GetFeatureSet().fLookups.Count() != 0 || font->GlyphAnchors().Count() != 0) __builtin_trap();
    for (int i = 0; i < font->Count(); ++i)
      if (font->Items(i)->OTType() != TGlyphOpenTypeType::gotAuto) __builtin_trap();
    if (font->Items(6)->Name() != "fi") __builtin_trap();
  });
}
