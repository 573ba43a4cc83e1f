// Glyphs source text through the tokenizer: the whole text into one token
// list, and the same text streamed in batches of a size the first byte
// chooses (1 to 256), which must give the very same tokens.
#include <cstdlib>
#include <string>

#include "featurecode/compileroutput.h"
#include "fuzzinput.h"
#include "interchange/glyphstokenizer.h"

namespace {

std::string GlyphsFuzzDump(const vf::TGlyphsToken& aToken) {
  return std::to_string(static_cast<int>(aToken.TokenType())) + ":" + std::to_string(aToken.Line()) + ":" +
         std::to_string(aToken.Col()) + ":" + std::string(aToken.Text()) + "\n";
}

}  // namespace

VF_FUZZ_TARGET(glyphstokenizer)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  if (aSize == 0) return 0;
  const int batch = aData[0] + 1;
  const std::string text(reinterpret_cast<const char*>(aData + 1), aSize - 1);
  std::string whole;
  const bool read = [&] {
    try {
      TTokenList<TGlyphsToken> tokens;
      TGlyphsTokenizer().Tokenize(text, tokens);
      for (const TLinkedListItem* t = tokens.First(); t; t = t->Next())
        whole += GlyphsFuzzDump(*static_cast<const TGlyphsToken*>(t));
      return true;
    } catch (const Exception&) {
      return false;
    }
  }();
  std::string streamed;
  bool streamedRead = true;
  try {
    const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
    TCompilerOutput<TGlyphsToken> output(&options);
    TParserErrorHandler<TGlyphsToken> errors(&output);
    TGlyphsTokenizer tokenizer;
    tokenizer.Begin(text);
    TGlyphsTokenWalker walker(tokenizer, &errors, batch);
    for (bool more = true; more;) {
      more = walker.Next();
      streamed += GlyphsFuzzDump(*walker.Pivot());
    }
  } catch (const Exception&) {
    streamedRead = false;
  }
  if (read != streamedRead || (read && whole != streamed)) std::abort();  // streaming changed the tokens
  return 0;
}
