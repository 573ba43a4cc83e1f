// FEA text through the FEA tokenizer and parser against one small fixed
// font, include files off: the first byte picks the options (missing glyphs
// as warnings, warnings as errors, unknown tags as hints) and whether the
// text is compiled as a script or as one lookup into the font's own feature
// set. The tokens are also walked once with the walker's conditional moves.
// A failed compilation must leave the font's feature set as it was.
#include <memory>
#include <string>
#include <string_view>

#include "featurecode/fea/feacompiler.h"
#include "featurecode/fea/featokenizer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fuzzinput.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"

VF_FUZZ_TARGET(fea)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::TFuzzInput in(aData, aSize);
  const uint8_t steer = in.Byte();
  const std::string text(reinterpret_cast<const char*>(aData) + (aSize ? 1 : 0), aSize ? aSize - 1 : 0);
  static TFontContainer* font = [] {
    auto* f = new TFontContainer();
    f->FontMasters().AddDefault();
    f->BeginUpdate();
    for (const char* name : {".notdef", ".null", "a", "b", "c", "d", "e", "f", "i", "fi", "a-b", "a.sc", "b.sc",
                             "zero", "one", "two", "three", "uni0041", "uni0042", "g01", "g02", "g03", "acute"})
      f->AddGlyph()->SetName(name);
    f->EndUpdate(false);
    return f;
  }();
  TBaseCompilerOptions baseOptions = kDefaultBaseCompilerOptions;
  if (steer & 2) baseOptions.Include(TBaseCompilerOption::bcoWarningIsError);
  TOTLFCompilerOptions options = kDefaultOTLFCompilerOptions;
  if (steer & 4) options.Include(TOTLFCompilerOption::loMissingGlyphIsWarning);
  if (steer & 8) options.Include(TOTLFCompilerOption::loUnknownTagIsHint);
  size_t messages = 0;
  auto collect = [&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol) {
    messages += FormatCompilerMessage(aLevel, aMessage, aLine, aCol).size();
  };
  return fuzz::Read([&] {
    {
      TCompilerOutput<TFEAToken> output(&baseOptions);
      output.SetOnMessage(collect);
      TParserErrorHandler<TFEAToken> errors(&output);
      TTokenList<TFEAToken> tokens;
      TFEATokenizer().Tokenize(text, tokens);
      TFEATokenWalker walker(&tokens, &errors);
      int step = 0;
      while (walker.Next()) {
        ++step;
        const auto type = static_cast<TFEATokenType>((step + steer) % 28);
        switch (step % 4) {
          case 0: walker.NextIfType(type); break;
          case 1: walker.NextIfNotType(type); break;
          case 2: walker.NextIfKeyword(static_cast<TFEAKeyword>(step % kFEAKeywordCount)); break;
          default: (void)walker.PeekNextToken(); break;
        }
      }
    }
    TOpenTypeFeatureSet& set = font->GetFeatureSet();
    const int lookups = set.fLookups.Count(), classes = set.fGlyphClasses.Count(), scripts = set.fScripts.Count();
    TFEACompiler compiler(&set);
    compiler.SetOptions(options);
    compiler.SetBaseOptions(baseOptions);
    compiler.fFontContainer = font;
    compiler.fFollowIncludes = false;
    compiler.Output().SetOnMessage(collect);
    if (steer & 1) {
      TAbstractFeatureSetLookup* lookup = nullptr;
      try {
        compiler.CompileLookup(text, lookup, nullptr);
      } catch (const Exception&) {
      }
      if (lookup) set.DeleteLookup(lookup);
    } else {
      std::unique_ptr<TOpenTypeFeatureSet> compiled;
      compiler.CompileFeatureSet(text, compiled);
      if (compiled && compiler.CompileStatus() != TCompileStatus::csSucceeded) __builtin_trap();
    }
    if (set.fLookups.Count() != lookups || set.fGlyphClasses.Count() != classes || set.fScripts.Count() != scripts)
      __builtin_trap();
  });
}
