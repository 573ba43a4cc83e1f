// A whole Glyphs source (format 2 or 3) imported into an empty font as the
// import worker reads it: the text streamed through the tokenizer, the tree
// read and the import run (glyphs, layers, feature code and kerning). The
// font is then dropped, as after a failed import.
#include <string>

#include "featurecode/compileroutput.h"
#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "interchange/glyphsparser.h"
#include "mainthread.h"

VF_FUZZ_TARGET(glyphsimport)(const uint8_t* aData, size_t aSize) {
  using namespace vf;
  fuzz::UseAsMainThread();
  const std::string text(reinterpret_cast<const char*>(aData), aSize);
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  TFontContainer font;
  return fuzz::Read([&] {
    TGlyphsTokenizer tokenizer;
    tokenizer.Begin(text);
    TGlyphsParser parser(tokenizer, &output);
    parser.ParseFont(font);
  });
}
