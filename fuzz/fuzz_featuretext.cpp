// Feature-code text through the OTLFD tokenizer and the token walker: the
// first byte picks where the text is cut in two (the second part is
// tokenized on its own and spliced in like an include file) and steers the
// walker's expectation operations; every message goes to a collecting output.
// Then the parser base's frame runs over the tokens of the whole text with a
// grammar that reads every quoted text and looks up every word as a glyph,
// a class, a glyph index and a uni name in a small font. Last the OTLFD
// compiler reads the whole text as a script and as one lookup into the small
// font's own feature set, which a failed lookup compilation leaves as it was.
#include <string>
#include <string_view>

#include "featurecode/compileroutput.h"
#include "featurecode/otlfdtokenizer.h"
#include "featurecode/otlfdcompiler.h"
#include "featurecode/otlfparserbase.h"
#include "font/glyphcontainer.h"
#include "fuzzinput.h"
#include "variation/fontmasters.h"

namespace {

class TFuzzParser : public vf::TAbstractOTLFParser<vf::TOTLFDToken> {
public:
  TFuzzParser(vf::TTokenList<vf::TOTLFDToken>* aTokens, vf::TCompilerOutput<vf::TOTLFDToken>* aOutput)
      : TAbstractOTLFParser(aTokens, aOutput), fWalker(aTokens, fErrors.get()) {}
  vf::TOTLFDTokenWalker fWalker;

protected:
  vf::TOTLFDToken* GetCurrentToken() const override { return fWalker.Pivot(); }
  bool DoParseFeatureSet(vf::TTokenList<vf::TOTLFDToken>*, vf::TOpenTypeFeatureSet*) override {
    using vf::TOTLFTokenType;
    while (fWalker.Next()) {
      vf::TOTLFDToken* token = fWalker.Pivot();
      try {
        if (token->TokenType() == TOTLFTokenType::ttQuotedText) {
          (void)ReadQuotedText(token);
        } else if (token->TokenType() == TOTLFTokenType::ttIdentifier) {
          int32_t value = 0;
          (void)FindGlyphClass(token->Value());
          (void)FindClassByName(token->Value(), false);
          (void)vf::TryParseGlyphId(token->Value(), value);
          (void)vf::TryParseUniName(token->Value(), value);
        }
      } catch (const vf::EParserException&) {
      }
      UpdateProgress(fWalker.GetProgress());
    }
    return true;
  }
};

}  // namespace

VF_FUZZ_TARGET(featuretext)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::TFuzzInput in(aData, aSize);
  const uint8_t steer = in.Byte();
  const std::string_view text(reinterpret_cast<const char*>(aData) + (aSize ? 1 : 0), aSize ? aSize - 1 : 0);
  const size_t cut = text.empty() ? 0 : (text.size() * steer) / 256;
  TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  if (steer & 1) options.Include(TBaseCompilerOption::bcoWarningIsError);
  TCompilerOutput<TOTLFDToken> output(&options);
  size_t messages = 0;
  output.SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t, int32_t) {
    messages += FormatCompilerMessage(aLevel, aMessage, 1, 1).size();
  });
  TParserErrorHandler<TOTLFDToken> errors(&output);
  return fuzz::Read([&] {
    TTokenList<TOTLFDToken> tokens;
    TOTLFDTokenizer tokenizer;
    tokenizer.Tokenize(text.substr(0, cut), tokens);
    TOTLFDTokenWalker walker(&tokens, &errors);
    std::string dump = tokens.DumpToString();
    walker.Next();
    TTokenList<TOTLFDToken> include;
    tokenizer.Tokenize(text.substr(cut), include);
    delete include.Last();
    walker.InsertTokens(include);
    int step = 0;
    for (;;) {
      ++step;
      const TOTLFDToken* pivot = walker.Pivot();
      const auto type = static_cast<TOTLFTokenType>((pivot->Line() + step + steer) % 19);
      try {
        switch ((step + pivot->Col()) % 7) {
          case 0: walker.NextIfType(type); break;
          case 1: walker.NextIfNotType(type); break;
          case 2: walker.NextIfKeyword(static_cast<TOTLFKeyword>(step % kOTLFKeywordCount)); break;
          case 3: walker.CheckPivotType(type); break;
          case 4: walker.NextExpectType(type); break;
          case 5: walker.Prev(); walker.Next(); break;
          default: errors.RaiseWarning(pivot, pivot->Description()); break;
        }
      } catch (const EParserException&) {
      }
      (void)walker.GetProgress();
      if (!walker.Next()) break;
    }
    TTokenList<TOTLFDToken> whole;
    tokenizer.Tokenize(text, whole);
    static TFontContainer* font = [] {
      auto* f = new TFontContainer();
      f->FontMasters().AddDefault();  // mark and cursive anchors need one
      f->BeginUpdate();
      for (const char* name : {".notdef", "a", "b", "f", "i", "fi", "uni0041"}) f->AddGlyph()->SetName(name);
      f->EndUpdate(false);
      return f;
    }();
    TOpenTypeFeatureSet& set = font->GetFeatureSet();
    set.Clear(true);
    TFuzzParser parser(&whole, &output);
    parser.SetOptions(steer & 2 ? kDefaultOTLFCompilerOptions | TOTLFCompilerOptions{TOTLFCompilerOption::loMissingGlyphIsWarning}
                                : kDefaultOTLFCompilerOptions);
    try {
      parser.ParseFeatureSet(&whole, &set);
    } catch (const EParserException&) {
    }
    set.Clear(true);
    const TOTLFCompilerOptions compileOptions = parser.Options();
    {
      TOTLFDCompiler compiler(&set);
      compiler.SetOptions(compileOptions);
      compiler.Output().SetOnMessage(output.OnMessage());
      std::unique_ptr<TOpenTypeFeatureSet> compiled;
      compiler.CompileFeatureSet(std::string(text), compiled);
    }
    {
      TOTLFDCompiler compiler(&set);
      compiler.SetOptions(compileOptions);
      compiler.Output().SetOnMessage(output.OnMessage());
      const int lookups = set.fLookups.Count(), classes = set.fGlyphClasses.Count();
      TAbstractFeatureSetLookup* lookup = nullptr;
      try {
        compiler.CompileLookup(std::string(text), lookup, nullptr);
      } catch (const Exception&) {
      }
      if (!lookup && (set.fLookups.Count() != lookups || set.fGlyphClasses.Count() != classes)) __builtin_trap();
    }
    walker.Cancel();
    walker.Next();  // raises
  });
}
