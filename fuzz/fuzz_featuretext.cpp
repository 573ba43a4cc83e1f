// Feature-code text through the OTLFD tokenizer and the token walker: the
// first byte picks where the text is cut in two (the second part is
// tokenized on its own and spliced in like an include file) and steers the
// walker's expectation operations; every message goes to a collecting output.
#include <string>
#include <string_view>

#include "featurecode/compileroutput.h"
#include "featurecode/otlfdtokenizer.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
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
    walker.Cancel();
    walker.Next();  // raises
  });
}
